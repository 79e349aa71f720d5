#pragma once
// What a BMP file's headers say of its pixels: where they are, how many
// bits each takes, how they are compressed, the palette and the bit
// fields, in every header version writers use (OS/2 1.x and 2.x, Windows
// 3 to 5).
//
//   BMP_HEAD_BYTES   the longest start of a file the layout is read from:
//                    the file header, the longest info header, bit-field
//                    masks and a full palette
//   is_bmp           the file starts as a BMP does
//   read_bmp_layout  the layout from the file's first bytes, or why the
//                    file is not one this reader reads

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

namespace objcount {

constexpr std::size_t BMP_HEAD_BYTES = 14 + 124 + 16 + 4 * 256;

enum class BmpCompression { none, rle8, rle4 };

// A colour's place in a 16- or 32-bit pixel: `bits` wide from bit `shift`.
struct BitField {
  int shift = 0;
  int bits = 8;
};

struct BmpLayout {
  int width = 0;
  int height = 0;  // rows, whichever way they lie
  bool bottom_up = true;
  int bits = 24;  // per pixel: 1, 4, 8 (a palette), 16, 24 or 32
  BmpCompression compression = BmpCompression::none;
  std::uint64_t offset = 0;  // where the pixels start in the file
  // Blue, green, red; entries past those the file gives are black.
  std::array<cv::Vec3b, 256> palette{};
  // Every entry given is a grey: the picture is read as one channel.
  bool grey_palette = true;
  // Blue, green, red, for 16 and 32 bits.
  std::array<BitField, 3> fields{};
};

bool is_bmp(const uchar* head, std::size_t head_size);

// `head` holds the first `head_size` bytes of a file of `file_size`
// bytes. Empty when the layout is one this reader reads, with every size
// within the reader's limits; otherwise why not, in a few words.
std::string read_bmp_layout(const uchar* head, std::size_t head_size,
                            std::uint64_t file_size, BmpLayout& layout);

// Bytes of a stored, uncompressed row, padded to four.
inline std::uint64_t bmp_row_bytes(const BmpLayout& layout) {
  return (static_cast<std::uint64_t>(layout.width) *
              static_cast<std::uint64_t>(layout.bits) +
          31) /
         32 * 4;
}

inline int bmp_channels(const BmpLayout& layout) {
  return layout.bits <= 8 && layout.grey_palette ? 1 : 3;
}

}  // namespace objcount
