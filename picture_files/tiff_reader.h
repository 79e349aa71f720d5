#pragma once
// TIFF files read through libtiff, with error and warning handlers of this
// file's own: a file cut short, or data a decoder cannot make out, stops
// the picture with libtiff's own words. Unknown tags and other warnings
// about the directory do not.
//
// The pixels are the codec library's: libtiff's RGBA rendering of every
// photometric kind, as one grey channel for grey files and blue, green and
// red for the rest (palettes included), turned upright by the Orientation
// tag. Grey and RGB pictures of 16-bit samples are read at full depth,
// as stored, in strips or tiles, in one plane or several, alpha left out.
// Other deep samples, signed or floating point ones, are left to the
// library.

#include <cstddef>
#include <string>

#include <opencv2/core.hpp>

#include "picture_files/picture_read.h"

namespace objcount {

PictureRead decode_tiff(const unsigned char* file, std::size_t size,
                        cv::Mat& picture, std::string& why);
// The same from an open file of `size` bytes, whose first bytes `head`
// holds, read a piece at a time.
PictureRead decode_tiff_file(int fd, std::size_t size,
                             const unsigned char* head, std::size_t head_size,
                             cv::Mat& picture, std::string& why);

}  // namespace objcount
