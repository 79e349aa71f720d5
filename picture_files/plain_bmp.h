#pragma once
// Uncompressed 24-bit and 8-bit BMP files, the common cases, read and
// written without the image codec library, byte for byte as that library
// reads and writes them. Anything else is left to the library.
//
//   read_plain_bmp    an uncompressed 24-bit or 8-bit BMP into a picture
//   write_plain_bmp   a 3-channel picture as the library's BMP writer would

#include <cstddef>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <sys/types.h>
#include <unistd.h>

namespace objcount {

enum class PlainRead {
  read,       // the picture is in `picture`
  not_plain,  // not a BMP this reader takes on: ask the library
};

// Rows are read this many bytes at a time.
constexpr std::size_t PLAIN_READ_CHUNK_BYTES = 512 << 10;

// What any BMP's header says of its picture.
struct BmpDimensions {
  int width = 0;
  int height = 0;  // rows, whichever way they lie
  int bits = 0;    // per pixel, as stored
  bool compressed = false;
};

// True for a BMP this reader takes on without the library, as far as its
// header tells.
inline bool plain_layout_likely(const BmpDimensions& bmp) {
  return !bmp.compressed && (bmp.bits == 24 || bmp.bits == 8);
}

// The header of `name` when it is a BMP with a header of any usual version
// and a positive size, whatever its pixels and whether or not they are all
// there; nothing otherwise.
std::optional<BmpDimensions> read_bmp_dimensions(const char* name);

// Reads `name` when it is an uncompressed BMP of 24 bits, or of 8 bits with
// a palette (any of the usual header versions, rows bottom-up or top-down)
// within the library's size limits, reusing the storage of `picture` where
// it fits. As the library does, 24 bits and a colour palette give three
// channels, a grey palette one. Anything it does
// not recognise, including a file cut short, is not_plain and left to the
// library, whose answer then stands.
PlainRead read_plain_bmp(const char* name, cv::Mat& picture);

// The same for the bytes of a whole file.
PlainRead decode_plain_bmp(const uchar* file, std::size_t size,
                           cv::Mat& picture);

// The length of that file for a picture of `size`.
std::size_t plain_bmp_length(cv::Size size);

// Writes a 3-channel 8-bit picture to the open file from its start in the
// bytes the library's BMP writer gives (the header, then the rows
// bottom-up, each padded to four bytes), then cuts the file to that
// length. False when any write fails.
bool write_plain_bmp(int fd, const cv::Mat& picture);

// How a file's length is set: ftruncate, or a stand-in in a test.
using SetFileLength = int (*)(int fd, off_t length);

// The file cut (or grown) to `length`. A file system that refuses to set
// the length (FAT through FUSE refuses ftruncate) is taken at its word
// only where the file is not already exactly that long. False, with errno
// set, when the file's length is not `length`.
bool cut_to_length(int fd, off_t length,
                   SetFileLength set_length = ::ftruncate);

}  // namespace objcount
