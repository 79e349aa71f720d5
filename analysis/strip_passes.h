#pragma once
// The passes after the labelling, on horizontal strips side by side, with
// the same outcome as one pass over the whole picture.
//
//   finish_in_strips   draw_result_image and measure_centroids at once:
//                      each strip painted and its sums added in one pass,
//                      row by row, then the numbers drawn in label order

#include <vector>

#include <opencv2/core.hpp>

#include "analysis/centroids.h"

namespace objcount {

// first_pixels[k - 1] is the first pixel of label k's region. The sums
// of every label, added up over the strips, are left in `sums`.
void finish_in_strips(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                      int strips, const std::vector<cv::Point>& first_pixels,
                      GravityTable& Gravity, SumsTable& sums);

}  // namespace objcount
