#pragma once
// Result pictures written as uncompressed 24-bit BMP files without the
// image codec library, byte for byte as that library writes them, every
// write checked.
//
//   plain_bmp_length  the file's length for a picture's size
//   write_plain_bmp   a 3-channel picture as the library's BMP writer would
//   cut_to_length     the file cut to its length

#include <cstddef>

#include <opencv2/core.hpp>
#include <sys/types.h>
#include <unistd.h>

namespace objcount {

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
