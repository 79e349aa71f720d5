#include "picture_files/result_picture.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "picture_files/plain_bmp.h"

namespace objcount {

// The library's writer does not check its own writes, so a full disk could
// leave a truncated file behind a call that reports success. The picture,
// always three 8-bit channels, is written here instead, in the bytes that
// writer gives, with every write and the close checked.
int save_result_image(const char* Result_name, const cv::Mat& Result_image) {
  // Written over the old file in place and then cut to length: a temporary
  // copy beside it would need twice the room on a nearly full disk, and
  // pages the old file had in memory are reused rather than freed and
  // taken anew.
  const int fd = ::open(Result_name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  errno = 0;
  const bool written = write_plain_bmp(fd, Result_image);
  int error = errno;
  const bool closed = ::close(fd) == 0;
  if (written && closed) return 0;
  if (written || error == 0) error = errno != 0 ? errno : EIO;
  // A half-written picture would pass for a result; none is left instead.
  ::unlink(Result_name);
  return error;
}

}  // namespace objcount
