#include "picture_files/result_picture.h"

#include <cerrno>

#include "picture_files/plain_bmp.h"

namespace objcount {

// The library's writer does not check its own writes, so a full disk could
// leave a truncated file behind a call that reports success. The picture,
// always three 8-bit channels, is written here instead, in the bytes that
// writer gives, with every write checked.
int write_result_behind(NewFile& file, const cv::Mat& Result_image) {
  if (const int error = begin_new_file(file)) return error;
  errno = 0;
  if (write_plain_bmp(file.fd, Result_image)) return 0;
  const int error = errno != 0 ? errno : EIO;
  discard_new_file(file);
  return error;
}

}  // namespace objcount
