#pragma once
// JPEG files read through libjpeg, with its error manager ours: whatever
// libjpeg notices about the data (a file cut short, a damaged segment,
// bytes where a marker belongs) stops the picture with libjpeg's own words,
// rather than a picture filled out with grey being counted as whole.
//
// The pixels are the codec library's: grey for one component, blue, green
// and red for three (and for CMYK, converted as the library converts it),
// turned upright by the EXIF Orientation tag of the first APP1 segment.

#include <cstddef>
#include <string>

#include <opencv2/core.hpp>

#include "picture_files/picture_read.h"

namespace objcount {

PictureRead decode_jpeg(const unsigned char* file, std::size_t size,
                        cv::Mat& picture, std::string& why);

}  // namespace objcount
