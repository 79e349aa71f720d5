#include "app/sample_file.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "report/plain_bmp.h"

namespace objcount {

bool load_sample(const char* Image_name, cv::Mat& Orig_image) {
  if (read_plain_bmp(Image_name, Orig_image) == PlainRead::read) return true;
  try {
    Orig_image = cv::imread(Image_name, SAMPLE_READ_FLAGS);
  } catch (const cv::Exception&) {
    // The reader throws, rather than returning nothing, for some headers it
    // refuses (a picture claiming more than 2^30 pixels, for one).
    Orig_image.release();
  }
  return !Orig_image.empty();
}

std::string why_sample_not_loaded(const char* Image_name) {
  struct stat status {};
  if (::stat(Image_name, &status) != 0) {
    return errno == ENOENT ? "no such file" : std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "a folder, not a picture";
  if (::access(Image_name, R_OK) != 0) return std::strerror(errno);
  return "not a picture the reader understands";
}

}  // namespace objcount
