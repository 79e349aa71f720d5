/*
 * Brings a picture file's bytes into memory, whole or only the head, through a descriptor that
 * OpenFile's destructor closes on every way out.
 */
#include "picture_files/whole_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/whole_io.h"

namespace objcount {

OpenFile::OpenFile(const char* name)
    : fd(::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

OpenFile::~OpenFile() {
  if (fd >= 0) ::close(fd);
}

bool read_whole_file(const char* name, std::vector<unsigned char>& bytes,
                     std::string& why) {
  const OpenFile file(name);
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
    why = std::strerror(errno);
    return false;
  }
  // Only a regular file's st_size tells how many bytes there are to read; a folder or a pipe ends
  // here.
  if (!S_ISREG(status.st_mode)) {
    why = "not a regular file";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(status.st_size));
  // Cleared so that a failed read which leaves errno at 0 can be told from a system error.
  errno = 0;
  if (!bytes.empty() && !read_fully(file.fd, bytes.data(), bytes.size(), 0)) {
    // A file that shrank while it was read is cut short.
    why = errno != 0 ? std::strerror(errno) : "the file ends early";
    return false;
  }
  return true;
}

bool read_head(const char* name, unsigned char* head, std::size_t size) {
  const OpenFile file(name);
  return file.fd >= 0 && read_fully(file.fd, head, size, 0);
}

}  // namespace objcount
