#pragma once
// The passes after the labelling, on horizontal strips side by side, with
// the same outcome as one pass over the whole picture; and the threshold
// alone in strips, which the benchmark times apart from the labelling.
//
//   threshold_in_strips           threshold_red_plane, strip by strip
//   draw_result_in_strips         draw_result_image: the strips painted
//                                 side by side, then the numbers in order
//   measure_centroids_in_strips   measure_centroids: sums per strip, added
//   finish_in_strips              both at once: each strip painted and its
//                                 sums added in one pass, row by row
//
// With one strip each is the one pass over the whole picture.

#include <vector>

#include <opencv2/core.hpp>

#include "analysis/centroids.h"

namespace objcount {

void threshold_in_strips(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                         int strips);

// first_pixels[k - 1] is the first pixel of label k's region.
void draw_result_in_strips(const cv::Mat& FinalLabel_image,
                           cv::Mat& Result_image, int strips,
                           const std::vector<cv::Point>& first_pixels);

void measure_centroids_in_strips(const cv::Mat& FinalLabel_image, int strips,
                                 int region_count, GravityTable& Gravity);

void finish_in_strips(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                      int strips, const std::vector<cv::Point>& first_pixels,
                      GravityTable& Gravity);

}  // namespace objcount
