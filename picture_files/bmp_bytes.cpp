// A BMP file's bytes decoded from memory, for the tests and the fuzzer: in
// a file of its own, which the program does not link.
#include <algorithm>

#include "picture_files/bmp_layout.h"
#include "picture_files/bmp_pixels.h"
#include "picture_files/bmp_reader.h"

namespace objcount {

BmpRead decode_bmp(const uchar* file, std::size_t size, cv::Mat& picture,
                   std::string& why) {
  if (!is_bmp(file, size)) return BmpRead::not_bmp;
  BmpLayout layout;
  why = read_bmp_layout(file, std::min(size, BMP_HEAD_BYTES), size, layout);
  if (!why.empty()) return BmpRead::refused;
  create_bmp_picture(layout, picture);
  const uchar* pixels = file + layout.offset;
  if (layout.compression != BmpCompression::none) {
    why = decode_bmp_rle(pixels, static_cast<std::size_t>(size - layout.offset),
                         layout, picture);
    return why.empty() ? BmpRead::read : BmpRead::refused;
  }
  convert_bmp_rows(pixels, 0, layout.height, layout, pixel_tables(layout),
                   picture);
  return BmpRead::read;
}

}  // namespace objcount
