/*
 * Loads a picture through two readers in turn and, after a failure, examines the path again to put
 * the cause into words. The tests run from the path inwards, so the last, general answer is
 * reached only when the more exact ones do not apply.
 */
#include "app/sample_file.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "picture_files/library_reader.h"
#include "picture_files/plain_bmp.h"

namespace objcount {

bool load_sample(const char* Image_name, cv::Mat& Orig_image) {
  // Every result but read falls through to the library.
  if (read_plain_bmp(Image_name, Orig_image) == PlainRead::read) return true;
  return read_with_library(Image_name, Orig_image);
}

std::string why_sample_not_loaded(const char* Image_name) {
  struct stat status {};
  if (::stat(Image_name, &status) != 0) {
    return errno == ENOENT ? "no such file" : std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "a folder, not a picture";
  if (const std::string missing = why_library_reader_missing();
      !missing.empty()) {
    return "the picture reader cannot be loaded (" + missing + ")";
  }
  if (::access(Image_name, R_OK) != 0) return std::strerror(errno);
  return "not a picture the reader understands";
}

}  // namespace objcount
