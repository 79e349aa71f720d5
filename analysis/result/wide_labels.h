#pragma once
// The passes after the labelling for a label image of 16 or 32 bits, which
// holds more regions than 8 bits can number: the same result picture and
// centroids as for 8 bits, on horizontal strips side by side.
//
//   finish_wide         the result picture and the sums of every label

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/measures/centroids.h"

namespace objcount {

// Paints Result_image white where FinalLabel_image (CV_16U or CV_32S)
// holds a label and black elsewhere, draws each label's number at its
// first pixel (first_pixels[k - 1] for label k) as draw_label_numbers
// does, and leaves the area and sums of columns and rows of every label
// in `sums` (indexed by label). Without `paint`, the sums alone.
void finish_wide(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                 int strips, const std::vector<cv::Point>& first_pixels,
                 std::vector<LabelSums>& sums, bool paint = true);

}  // namespace objcount
