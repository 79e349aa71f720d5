/*
 * Finds the orientation value in EXIF's TIFF-structured bytes and applies it to a picture in
 * memory. The first step only reads and falls back to "as stored" when the header or directory
 * does not hold up; the second takes the number as it comes and ignores values it does not know.
 */
#include "picture_files/exif_orientation.h"

#include <cstdint>

namespace objcount {

namespace {

constexpr unsigned ORIENTATION_TAG = 0x0112;
constexpr std::size_t IFD_ENTRY_BYTES = 12;

struct TiffBytes {
  const unsigned char* data;
  std::size_t size;
  bool big_endian;

  // Checks no bounds itself, so callers make sure of the range first. The bytes 01 12 give 0x0112
  // big-endian and 0x1201 little-endian.
  std::uint32_t at(std::size_t offset, int bytes) const {
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k) {
      const int from = big_endian ? k : bytes - 1 - k;
      value = value << 8 | data[offset + static_cast<std::size_t>(from)];
    }
    return value;
  }
  bool holds(std::size_t offset, std::size_t bytes) const {
    // Subtracting after the first comparison keeps a huge offset from wrapping round, as offset +
    // bytes could.
    return offset <= size && bytes <= size - offset;
  }
};

}  // namespace

int exif_orientation(const unsigned char* tiff, std::size_t size) {
  if (size < 8) return ORIENTATION_AS_STORED;
  // As the library reads it: little-endian for "II", and big-endian for
  // anything else, "MM" or not.
  TiffBytes bytes{tiff, size, !(tiff[0] == 'I' && tiff[1] == 'I')};
  if (bytes.at(2, 2) != 42) return ORIENTATION_AS_STORED;
  const std::size_t ifd = bytes.at(4, 4);
  if (!bytes.holds(ifd, 2)) return ORIENTATION_AS_STORED;
  const std::size_t entries = bytes.at(ifd, 2);
  for (std::size_t k = 0; k < entries; ++k) {
    const std::size_t entry = ifd + 2 + k * IFD_ENTRY_BYTES;
    if (!bytes.holds(entry, IFD_ENTRY_BYTES)) break;
    if (bytes.at(entry, 2) == ORIENTATION_TAG) {
      // The value field starts 8 bytes into the entry, after tag, type and count.
      return static_cast<int>(bytes.at(entry + 8, 2));
    }
  }
  return ORIENTATION_AS_STORED;
}

void turn_upright(cv::Mat& picture, int orientation) {
  // The library's own steps for each value, in its order, so that the
  // pixels come out as it gives them.
  switch (orientation) {
    case 2:
      cv::flip(picture, picture, 1);
      break;
    case 3:
      cv::flip(picture, picture, -1);
      break;
    case 4:
      cv::flip(picture, picture, 0);
      break;
    case 5:
      cv::transpose(picture, picture);
      break;
    // A quarter turn clockwise: the stored top row ends up as the right-hand column.
    case 6:
      cv::transpose(picture, picture);
      cv::flip(picture, picture, 1);
      break;
    case 7:
      cv::transpose(picture, picture);
      cv::flip(picture, picture, -1);
      break;
    case 8:
      cv::transpose(picture, picture);
      cv::flip(picture, picture, 0);
      break;
    default:
      break;
  }
}

}  // namespace objcount
