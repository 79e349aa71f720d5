#pragma once
// PNG files read through libpng, with its error and warning functions
// ours: a file cut short, a chunk whose CRC fails, image data that is
// damaged or ends early stop the picture with libpng's own words. Warnings
// about ancillary chunks (an ICC profile libpng dislikes) do not.
//
// The pixels are the codec library's: grey as one channel, everything else
// (grey with alpha, palettes, grey palettes included) as blue, green and
// red, alpha dropped; 16-bit files at their full depth; turned upright by
// the Orientation tag of an eXIf chunk.

#include <cstddef>
#include <string>

#include <opencv2/core.hpp>

#include "picture_files/picture_read.h"

namespace objcount {

PictureRead decode_png(const unsigned char* file, std::size_t size,
                       cv::Mat& picture, std::string& why);

}  // namespace objcount
