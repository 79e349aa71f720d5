#pragma once
// A picture turned upright as its EXIF Orientation tag says, as the codec
// library turns the pictures it reads.
//
//   exif_orientation    the tag's value in IFD0 of EXIF's TIFF-structured
//                       data; 1 (as stored) where there is none
//   turn_upright        flips and transposes the picture accordingly

#include <cstddef>

#include <opencv2/core.hpp>

namespace objcount {

// As stored: row 0 at the top, column 0 at the left.
constexpr int ORIENTATION_AS_STORED = 1;

// `tiff` starts with the byte order ("II" or "MM"); damaged data is read
// as the library reads it.
int exif_orientation(const unsigned char* tiff, std::size_t size);

// Values other than 2 to 8 leave the picture as it is.
void turn_upright(cv::Mat& picture, int orientation);

}  // namespace objcount
