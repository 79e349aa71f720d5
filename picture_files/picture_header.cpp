#include "picture_files/picture_header.h"

#include <cstring>
#include <vector>

#include <unistd.h>

#include "picture_files/whole_file.h"

namespace objcount {

namespace {

// A JPEG's segments are looked through this many at most.
constexpr int MOST_SEGMENTS = 1000;

std::uint32_t big_endian(const unsigned char* at, int bytes) {
  std::uint32_t value = 0;
  for (int k = 0; k < bytes; ++k) value = value << 8 | at[k];
  return value;
}

// `size` bytes at `at`, or fewer where the file ends.
std::vector<unsigned char> bytes_at(int fd, off_t at, std::size_t size) {
  std::vector<unsigned char> bytes(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size - got,
                              at + static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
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
  // Bit depth 16 is read at full depth, two bytes a component.
  const int component_bytes = bytes[24] == 16 ? 2 : 1;
  return HeaderDimensions{big_endian(&bytes[16], 4), big_endian(&bytes[20], 4),
                          CHANNELS[colour_type], component_bytes};
}

// Start-of-frame markers: C0 .. CF but for DHT (C4), JPG (C8) and DAC (CC).
bool starts_frame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
         marker != 0xCC;
}

// Walks the segments from the start of the picture, reading only each
// segment's first bytes, up to its frame header.
std::optional<HeaderDimensions> jpeg_dimensions(int fd) {
  off_t at = 2;
  for (int segment = 0; segment < MOST_SEGMENTS; ++segment) {
    const std::vector<unsigned char> head = bytes_at(fd, at, 10);
    if (head.size() < 4 || head[0] != 0xFF) return std::nullopt;
    const unsigned marker = head[1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (starts_frame(marker)) {
      if (head.size() < 10) return std::nullopt;
      // The library reads a JPEG as grey or as colour.
      return HeaderDimensions{big_endian(&head[7], 2), big_endian(&head[5], 2),
                              head[9] == 1 ? 1 : 3};
    }
    const std::uint32_t length = big_endian(&head[2], 2);
    if (length < 2) return std::nullopt;
    at += 2 + static_cast<off_t>(length);
  }
  return std::nullopt;
}

}  // namespace

std::optional<HeaderDimensions> header_dimensions(const char* path) {
  // Closed however the look ends: a read's buffer that cannot be had
  // throws.
  const OpenFile file(path);
  if (file.fd < 0) return std::nullopt;
  const std::vector<unsigned char> start = bytes_at(file.fd, 0, 26);
  std::optional<HeaderDimensions> found = png_dimensions(start);
  if (!found && start.size() >= 2 && start[0] == 0xFF && start[1] == 0xD8) {
    found = jpeg_dimensions(file.fd);
  }
  return found;
}

}  // namespace objcount
