#pragma once
// A BMP's pixels into a picture: uncompressed rows of every depth, and
// RLE8 and RLE4 data, as the layout (picture_files/bmp_layout.h) says.
//
//   create_bmp_picture the picture a layout is read into, on large pages
//   PixelTables       the scaling of 16- and 32-bit bit fields to 8 bits,
//                     made once for a picture
//   convert_bmp_rows  stored rows, in the file's order from row `first`
//   decode_bmp_rle    the whole of a picture's RLE data, or why it cannot
//                     be read whole
//
// The picture has the layout's size and bmp_channels channels. A palette
// index past the palette is black; a bit field of n bits is scaled as
// floor(v * 255 / (2^n - 1)).

#include <cstddef>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "picture_files/bmp_layout.h"

namespace objcount {

void create_bmp_picture(const BmpLayout& layout, cv::Mat& picture);

struct PixelTables {
  // Blue, green, red: each field value's 8-bit level, for fields of up to
  // 16 bits; empty for wider ones, which are scaled as they come.
  std::vector<uchar> levels[3];
  // 32 bits of blue, green, red and a spare byte: bytes copied as they are.
  bool bytes_in_order = false;
  // Each palette index's grey level, where the palette is grey.
  uchar grey_levels[256] = {};
};

PixelTables pixel_tables(const BmpLayout& layout);

void convert_bmp_rows(const uchar* rows, int first, int count,
                      const BmpLayout& layout, const PixelTables& tables,
                      cv::Mat& picture);

// Pixels the data never sets (skipped by a delta, or after an early end
// of the picture) are palette index 0. Empty when the data, up to its
// end-of-picture, fits the picture; otherwise why not.
std::string decode_bmp_rle(const uchar* data, std::size_t size,
                           const BmpLayout& layout, cv::Mat& picture);

}  // namespace objcount
