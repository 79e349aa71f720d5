#include "picture_files/result_picture.h"

#include <cerrno>

#include <fcntl.h>

#include "picture_files/plain_bmp.h"

namespace objcount {

namespace {

// The file's blocks taken before it is written: a disk without the room
// says so before anything is written, and a file system that allocates
// blocks late (ext4) has none left to allocate, and so nothing to flush,
// when the file is renamed over an earlier one. False when the room is not
// there; a file system that cannot reserve simply writes.
bool reserve_room(int fd, cv::Size size) {
  const auto length = static_cast<off_t>(plain_bmp_length(size));
  if (::fallocate(fd, 0, 0, length) == 0) return true;
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

}  // namespace

// The library's writer does not check its own writes, so a full disk could
// leave a truncated file behind a call that reports success. The picture,
// always three 8-bit channels, is written here instead, in the bytes that
// writer gives, with every write checked.
int write_result_picture(NewFile& file, const cv::Mat& Result_image) {
  if (const int error = begin_new_file(file)) return error;
  errno = 0;
  if (reserve_room(file.fd, Result_image.size()) &&
      write_plain_bmp(file.fd, Result_image)) {
    return 0;
  }
  const int error = errno != 0 ? errno : EIO;
  discard_new_file(file);
  return error;
}

}  // namespace objcount
