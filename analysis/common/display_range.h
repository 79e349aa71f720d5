#pragma once
// How a picture of 16 bits a channel is shown: stretched from its darkest
// value to its brightest, as ImageJ's automatic display range shows it,
// so that a 12-bit camera's picture is not black. The values measured
// stay the stored ones.
//
//   shown_picture   the picture in 8 bits a channel

#include <opencv2/core.hpp>

namespace objcount {

// The colour components' least and largest values (alpha left out).
struct DisplayRange {
  int darkest = 0;
  int brightest = 0;
};
DisplayRange display_range_of(const cv::Mat& picture);

// A value v shown as min(255, floor((v - darkest) 256 / (brightest -
// darkest + 1) + 0.5)), alpha as v / 257 rounded; an 8-bit picture is
// itself.
cv::Mat shown_picture(const cv::Mat& picture);

}  // namespace objcount
