#include "picture_files/size_limits.h"

#include <cctype>
#include <cstdlib>

#include <strings.h>

namespace objcount {

namespace {

// The library's limits on what it reads, unless its settings in the
// environment change them.
constexpr std::int64_t MAX_SIDE = 1 << 20;
constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 30;

// Digits, then nothing, KB or MB; false for any other form, which the
// library refuses too.
bool read_setting(const char* name, std::int64_t& limit) {
  const char* text = std::getenv(name);
  if (text == nullptr) return true;
  std::int64_t value = 0;
  const char* p = text;
  for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
    if (value > (INT64_MAX - 9) / 10) return false;
    value = value * 10 + (*p - '0');
  }
  if (p == text) return false;
  std::int64_t unit = 1;
  if (::strcasecmp(p, "KB") == 0) unit = std::int64_t{1} << 10;
  if (::strcasecmp(p, "MB") == 0) unit = std::int64_t{1} << 20;
  if (*p != '\0' && unit == 1) return false;
  if (value > INT64_MAX / unit) return false;
  limit = value * unit;
  return true;
}

}  // namespace

std::string why_beyond_codec_limits(std::int64_t width, std::int64_t rows) {
  std::int64_t most_width = MAX_SIDE;
  std::int64_t most_rows = MAX_SIDE;
  std::int64_t most_pixels = MAX_PIXELS;
  for (const auto& [name, limit] :
       {std::pair<const char*, std::int64_t*>{"OPENCV_IO_MAX_IMAGE_WIDTH",
                                              &most_width},
        {"OPENCV_IO_MAX_IMAGE_HEIGHT", &most_rows},
        {"OPENCV_IO_MAX_IMAGE_PIXELS", &most_pixels}}) {
    if (!read_setting(name, *limit)) {
      return std::string("the size limit ") + name +
             " is set to something other than a number";
    }
  }
  const std::string size =
      "a picture of " + std::to_string(width) + " x " + std::to_string(rows);
  // A product that overflows is past any limit.
  if (width > most_width || rows > most_rows ||
      (rows != 0 && width > most_pixels / rows)) {
    return size + " pixels, beyond the size limits of the reader";
  }
  // Areas and places in a picture are counted in 32 bits, whatever the
  // settings let the reader take.
  if (rows != 0 && width > MOST_COUNTED_PIXELS / rows) {
    return size + " pixels, more than the " +
           std::to_string(MOST_COUNTED_PIXELS) + " pixels objcount counts";
  }
  return {};
}

}  // namespace objcount
