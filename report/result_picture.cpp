#include "report/result_picture.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

namespace objcount {

namespace {

// The library's writer does not check its own writes, so a full disk can
// leave a truncated file behind a call that reports success. The picture
// is therefore encoded in memory, with the settings the writer would use,
// and written here with every write checked.
bool encode(const char* Result_name, const cv::Mat& Result_image,
            std::vector<uchar>& bytes) {
  const char* dot = std::strrchr(Result_name, '.');
  try {
    return dot != nullptr && cv::imencode(dot, Result_image, bytes);
  } catch (const cv::Exception&) {
    return false;
  }
}

bool write_all(int fd, const std::vector<uchar>& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool save_result_image(const char* Result_name, const cv::Mat& Result_image) {
  std::vector<uchar> bytes;
  if (!encode(Result_name, Result_image, bytes)) return false;
  // Replaced in place, as the writer does: a temporary copy beside it would
  // need twice the room on a disk that is nearly full.
  const int fd =
      ::open(Result_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  // A half-written picture would pass for a result; none is left instead.
  ::unlink(Result_name);
  return false;
}

}  // namespace objcount
