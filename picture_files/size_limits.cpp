#include "picture_files/size_limits.h"

#include <cerrno>
#include <cstdlib>

namespace objcount {

namespace {

// The library's limits on what it reads, unless its settings in the
// environment change them.
constexpr std::int64_t MAX_SIDE = 1 << 20;
constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 30;

struct SizeLimits {
  bool known = true;  // false: a setting this reader does not understand
  std::int64_t width = MAX_SIDE;
  std::int64_t height = MAX_SIDE;
  std::int64_t pixels = MAX_PIXELS;
};

// A setting given as a plain decimal number is applied here as the library
// applies it; any other form leaves the decision to the library.
bool read_setting(const char* name, std::int64_t& limit) {
  const char* text = std::getenv(name);
  if (text == nullptr) return true;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0) return false;
  limit = value;
  return true;
}

SizeLimits size_limits() {
  SizeLimits limits;
  limits.known = read_setting("OPENCV_IO_MAX_IMAGE_WIDTH", limits.width) &&
                 read_setting("OPENCV_IO_MAX_IMAGE_HEIGHT", limits.height) &&
                 read_setting("OPENCV_IO_MAX_IMAGE_PIXELS", limits.pixels);
  return limits;
}

}  // namespace

bool within_codec_limits(std::int64_t width, std::int64_t rows) {
  const SizeLimits limits = size_limits();
  return limits.known && width <= limits.width && rows <= limits.height &&
         width * rows <= limits.pixels;
}

}  // namespace objcount
