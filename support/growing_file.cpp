/*
 * Keeps a file that grows by whole pieces of text. `size` is where the last whole piece ends: an
 * append starts there, and one that fails is cut back to it, with `torn` noting a cut that failed
 * too. write_pending starts the file when no descriptor is open and appends otherwise. A stream
 * cannot be cut back, so it skips the reserving, seeking and truncating, and its size stays 0.
 */
#include "support/growing_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "support/new_file.h"
#include "support/path_parts.h"
#include "support/whole_io.h"

namespace objcount {

namespace {

bool write_text(int fd, const std::string& text) {
  iovec whole = {const_cast<char*>(text.data()), text.size()};
  return write_pieces(fd, &whole, text.empty() ? 0 : 1);
}

void close_file(GrowingFile& file) {
  if (file.fd >= 0) ::close(std::exchange(file.fd, -1));
  file.size = 0;
  file.stream = false;
  file.torn = false;
}

// Whether `path` holds something other than a file or a folder.
bool names_a_stream(const std::string& path) {
  struct stat existing {};
  return ::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
         !S_ISDIR(existing.st_mode);
}

// Without O_CREAT, a name that has vanished since it was looked at gives an error, not a new plain
// file. O_NOCTTY keeps a terminal named here from becoming the controlling one.
int start_stream(GrowingFile& file, const std::string& path,
                 const std::string& text, bool& text_refused) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  errno = 0;
  if (!write_text(fd, text)) {
    text_refused = true;
    // Taken before close, which may change errno; EIO stands in for 0, which callers read as
    // success.
    const int error = errno != 0 ? errno : EIO;
    ::close(fd);
    return error;
  }
  file.fd = fd;
  file.stream = true;
  return 0;
}

}  // namespace

// The source is left with fd -1, so its destructor does not close the descriptor taken over.
GrowingFile::GrowingFile(GrowingFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      size(std::exchange(other.size, 0)),
      stream(std::exchange(other.stream, false)),
      torn(std::exchange(other.torn, false)) {}

GrowingFile& GrowingFile::operator=(GrowingFile&& other) noexcept {
  if (this != &other) {
    close_file(*this);
    fd = std::exchange(other.fd, -1);
    size = std::exchange(other.size, 0);
    stream = std::exchange(other.stream, false);
    torn = std::exchange(other.torn, false);
  }
  return *this;
}

GrowingFile::~GrowingFile() { close_file(*this); }

int start_growing_file(GrowingFile& file, const std::string& path,
                       const std::string& text, bool& text_refused,
                       bool may_be_stream) {
  close_file(file);
  text_refused = false;
  if (may_be_stream && names_a_stream(path)) {
    return start_stream(file, path, text, text_refused);
  }
  NewFile made;
  if (const int error = begin_new_file(
          made, NewFileKind::unnamed_where_possible, path_parts(path).folder)) {
    return error;
  }
  errno = 0;
  if (!write_text(made.fd, text)) {
    text_refused = true;
    return errno != 0 ? errno : EIO;
  }
  // Naming closes the descriptor it was written through; this one stays
  // with the file whatever name it has.
  const int kept = ::fcntl(made.fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return errno;
  if (const int error = name_new_file(made, path.c_str())) {
    ::close(kept);
    return error;
  }
  // Set only once the file has its name: after any earlier failure fd is still -1, and
  // write_pending starts afresh.
  file.fd = kept;
  file.size = static_cast<off_t>(text.size());
  return 0;
}

int append_to_file(GrowingFile& file, const std::string& text) {
  if (file.fd < 0) return EBADF;
  if (text.empty()) return 0;
  if (file.stream) {
    errno = 0;
    return write_text(file.fd, text) ? 0 : (errno != 0 ? errno : EIO);
  }
  const auto length = static_cast<off_t>(text.size());
  // What a piece before left past the end, should cutting it off have
  // failed then, would otherwise follow a shorter piece.
  if (file.torn && ::ftruncate(file.fd, file.size) != 0) return errno;
  file.torn = false;
  // Where the file system cannot set room aside, a write the disk cannot
  // take whole is cut off below.
  if (::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, file.size, length) != 0 &&
      errno != EOPNOTSUPP) {
    // Nothing of the piece is written yet, so there is nothing to cut off.
    return errno;
  }
  errno = 0;
  // Truncating does not move the write position. If a piece fails 30 bytes past a size of 100, the
  // position stays at 130 after the cut, and without this seek the next piece would leave a gap of
  // zeros.
  if (::lseek(file.fd, file.size, SEEK_SET) < 0 || !write_text(file.fd, text)) {
    const int error = errno != 0 ? errno : EIO;
    file.torn = ::ftruncate(file.fd, file.size) != 0;
    return error;
  }
  file.size += length;
  return 0;
}

void take_back_to(GrowingFile& file, off_t size) {
  // A size at or past the end is ignored, since ftruncate would lengthen the file with zeros.
  if (file.fd < 0 || file.stream || file.size <= size) return;
  file.torn = ::ftruncate(file.fd, size) != 0;
  // Lowered even when the cut failed: `torn` makes the next append cut to this size before it
  // writes.
  file.size = size;
}

int write_pending(GrowingFile& file, const std::string& path,
                  std::string& pending, bool& text_refused,
                  bool may_be_stream) {
  int error = 0;
  if (file.fd < 0) {
    error =
        start_growing_file(file, path, pending, text_refused, may_be_stream);
  } else {
    error = append_to_file(file, pending);
    // By now the file is made and named, so a failed append can only be its text refused.
    text_refused = error != 0;
  }
  if (error == 0) pending.clear();
  return error;
}

}  // namespace objcount
