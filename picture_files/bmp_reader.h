#pragma once
// BMP files of every kind writers make, read by the program itself, never
// by the image codec library's decoder, which garbles some (RLE8 rows of
// odd widths, OS/2 colour pictures) without a word.
//
//   read_bmp             a BMP file into a picture, or why it cannot be read
//   decode_bmp           the same for the bytes of a whole file (for the
//                        tests and the fuzzer)
//   look_at_bmp          whether a file is a BMP and what its header says
//                        of the picture read from it, for the run's
//                        estimate of the memory a sample takes
//
// A palette of greys only gives one channel (the grey levels); any other
// palette and every other depth give three, blue, green and red, as the
// library gives them (alpha is dropped).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace objcount {

enum class BmpRead {
  read,     // the picture is in `picture`
  not_bmp,  // not a BMP (or not a file to be opened): for another reader
  refused,  // a BMP that cannot be read whole; `why` says why
};

// Rows are read this many bytes at a time.
constexpr std::size_t BMP_READ_CHUNK_BYTES = 512 << 10;

// Reuses the storage of `picture` where it fits.
BmpRead read_bmp(const char* name, cv::Mat& picture, std::string& why);

BmpRead decode_bmp(const uchar* file, std::size_t size, cv::Mat& picture,
                   std::string& why);

struct BmpDimensions {
  int width = 0;
  int height = 0;  // rows, whichever way they lie
  int channels = 3;
  // RLE: the file is read whole and decoded through a picture of indices.
  bool compressed = false;
};

struct BmpLook {
  bool bmp = false;  // the file starts as a BMP does
  // None for a file that is no BMP, or one the reader refuses.
  std::optional<BmpDimensions> readable;
};

BmpLook look_at_bmp(const char* name);

}  // namespace objcount
