#include "support/process_setup.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace objcount {

void open_missing_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

FolderLock take_working_folder(const char* folder_name) {
  // Kept open, and so locked, for the rest of the process: the one
  // descriptor the run never closes.
  const int folder = ::open(folder_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return FolderLock::cannot_be_opened;
  if (::flock(folder, LOCK_EX | LOCK_NB) == 0) return FolderLock::taken;
  const int error = errno;
  ::close(folder);
  errno = error;
  return error == EWOULDBLOCK ? FolderLock::held_elsewhere
                              : FolderLock::no_locks_here;
}

}  // namespace objcount
