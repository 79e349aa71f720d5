#pragma once
// The stages that the run does together, each alone in strips side by
// side, so that the benchmark can time them apart.
//
//   threshold_in_strips           threshold_picture, strip by strip
//   draw_result_in_strips         draw_result_image: the strips painted
//                                 side by side, then the numbers in order
//   measure_centroids_in_strips   measure_centroids: sums per strip, added

#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/strips.h"
#include "analysis/levels/binarise.h"
#include "analysis/measures/centroids.h"
#include "analysis/result/result_image.h"

namespace objcount_bench {

inline void threshold_in_strips(const cv::Mat& Orig_image,
                                cv::Mat& FinalLabel_image, int strips) {
  objcount::for_each_strip(
      Orig_image.rows, strips, [&](int, objcount::StripRows r) {
        cv::Mat labels = FinalLabel_image.rowRange(r.top, r.bottom);
        objcount::threshold_picture(Orig_image.rowRange(r.top, r.bottom),
                                    labels);
      });
}

// first_pixels[k - 1] is the first pixel of label k's region.
inline void draw_result_in_strips(const cv::Mat& FinalLabel_image,
                                  cv::Mat& Result_image, int strips,
                                  const std::vector<cv::Point>& first_pixels) {
  if (strips == 1) {
    objcount::draw_result_image(FinalLabel_image, Result_image);
    return;
  }
  objcount::for_each_strip(
      FinalLabel_image.rows, strips, [&](int, objcount::StripRows r) {
        objcount::paint_result_rows(FinalLabel_image, Result_image, r.top,
                                    r.bottom);
      });
  objcount::draw_label_numbers(Result_image, first_pixels);
}

inline void measure_centroids_in_strips(const cv::Mat& FinalLabel_image,
                                        int strips, int region_count,
                                        objcount::GravityTable& Gravity) {
  std::vector<objcount::SumsTable> strip_sums(static_cast<std::size_t>(strips));
  objcount::for_each_strip(
      FinalLabel_image.rows, strips, [&](int s, objcount::StripRows r) {
        objcount::add_label_sums(FinalLabel_image, r.top, r.bottom,
                                 strip_sums[static_cast<std::size_t>(s)]);
      });
  objcount::SumsTable sums;
  for (const objcount::SumsTable& strip : strip_sums) {
    objcount::add_sums_of(strip, sums);
  }
  objcount::centroids_from_sums(sums, region_count, Gravity);
}

}  // namespace objcount_bench
