#include "picture_files/picture_header.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace objcount {

namespace {

// A JPEG's frame header comes after its first segments, which an EXIF
// block holds to 64 KiB; more than that is looked through only where
// needed.
constexpr std::size_t HEADER_LOOK_BYTES = std::size_t{256} << 10;

std::uint32_t big_endian(const unsigned char* at, int bytes) {
  std::uint32_t value = 0;
  for (int k = 0; k < bytes; ++k) value = value << 8 | at[k];
  return value;
}

std::vector<unsigned char> first_bytes(const char* path) {
  std::vector<unsigned char> bytes(HEADER_LOOK_BYTES);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

std::optional<HeaderDimensions> png_dimensions(
    const std::vector<unsigned char>& bytes) {
  static const unsigned char SIGNATURE[] = {0x89, 'P',  'N',  'G',
                                            '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 26 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  // Grey, (none), colour, palette (read as colour), grey and alpha, colour
  // and alpha.
  static const int CHANNELS[] = {1, 0, 3, 3, 2, 0, 4};
  const unsigned colour_type = bytes[25];
  if (colour_type > 6 || CHANNELS[colour_type] == 0) return std::nullopt;
  return HeaderDimensions{big_endian(&bytes[16], 4), big_endian(&bytes[20], 4),
                          CHANNELS[colour_type]};
}

// Start-of-frame markers: C0 .. CF but for DHT (C4), JPG (C8) and DAC (CC).
bool starts_frame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
         marker != 0xCC;
}

std::optional<HeaderDimensions> jpeg_dimensions(
    const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    return std::nullopt;
  }
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const unsigned marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    const std::uint32_t length = big_endian(&bytes[at + 2], 2);
    if (starts_frame(marker)) {
      if (at + 10 > bytes.size()) return std::nullopt;
      const int components = bytes[at + 9];
      // The library reads a JPEG as grey or as colour.
      return HeaderDimensions{big_endian(&bytes[at + 7], 2),
                              big_endian(&bytes[at + 5], 2),
                              components == 1 ? 1 : 3};
    }
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HeaderDimensions> header_dimensions(const char* path) {
  const std::vector<unsigned char> bytes = first_bytes(path);
  if (std::optional<HeaderDimensions> png = png_dimensions(bytes)) return png;
  return jpeg_dimensions(bytes);
}

}  // namespace objcount
