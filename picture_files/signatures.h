#pragma once
// The first bytes by which a file is known as a JPEG, a PNG or a TIFF.

#include <cstddef>
#include <cstring>

namespace objcount {

constexpr std::size_t PNG_SIGNATURE_BYTES = 8;
constexpr unsigned char PNG_SIGNATURE[PNG_SIGNATURE_BYTES] = {
    0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

inline bool looks_like_jpeg(const unsigned char* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

inline bool looks_like_png(const unsigned char* bytes, std::size_t size) {
  return size >= PNG_SIGNATURE_BYTES &&
         std::memcmp(bytes, PNG_SIGNATURE, PNG_SIGNATURE_BYTES) == 0;
}

// A classic TIFF (42) or a BigTIFF (43), in either byte order.
inline bool looks_like_tiff(const unsigned char* bytes, std::size_t size) {
  if (size < 4) return false;
  const bool little = bytes[0] == 'I' && bytes[1] == 'I';
  const bool big = bytes[0] == 'M' && bytes[1] == 'M';
  const unsigned low = little ? bytes[2] : bytes[3];
  const unsigned high = little ? bytes[3] : bytes[2];
  const unsigned version = high << 8 | low;
  return (little || big) && (version == 42 || version == 43);
}

}  // namespace objcount
