#include "picture_files/sample_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "picture_files/library_reader.h"
#include "picture_files/plain_bmp.h"

namespace objcount {

namespace {

// Orig_image, the label image and the result picture, per pixel: the
// stored channels (three at most from 24 bits or a palette), one, three.
std::uint64_t image_bytes(std::uint64_t pixels, int stored_channels) {
  return pixels *
         static_cast<std::uint64_t>(std::max(stored_channels, 3) + 1 + 3);
}

}  // namespace

SampleFileEstimate estimate_sample_file(const char* Image_name) {
  struct stat file {};
  if (::stat(Image_name, &file) != 0 || !S_ISREG(file.st_mode)) return {};
  const std::optional<BmpDimensions> bmp = read_bmp_dimensions(Image_name);
  const std::uint64_t images =
      bmp ? image_bytes(static_cast<std::uint64_t>(bmp->width) *
                            static_cast<std::uint64_t>(bmp->height),
                        (bmp->bits + 7) / 8)
          : image_bytes(static_cast<std::uint64_t>(file.st_size) / 3, 3);
  return {images + PLAIN_READ_CHUNK_BYTES, !bmp || !plain_layout_likely(*bmp)};
}

bool load_sample(const char* Image_name, cv::Mat& Orig_image) {
  if (read_plain_bmp(Image_name, Orig_image) == PlainRead::read) return true;
  // A file that is not there needs no reader to say so.
  struct stat file {};
  if (::stat(Image_name, &file) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return false;
  }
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
