#pragma once
// The passes after the labelling, on horizontal strips side by side, with
// the same outcome as one pass over the whole picture.
//
//   finish_in_strips   draw_result_image and measure_centroids at once:
//                      each strip painted and its sums added in one pass,
//                      row by row, then the numbers drawn in label order;
//                      the regions' measures gathered too, where asked

#include <vector>

#include <opencv2/core.hpp>

#include "analysis/measures/centroids.h"
#include "analysis/measures/region_measures.h"

namespace objcount {

// The measures of every label gathered in the same pass, from the
// picture each row of the result is painted over (gather_rows), one
// table a strip.
struct Gathering {
  const cv::Mat& Orig_image;
  const PixelValue& value;
  std::vector<GatherTable>& tables;
};

// first_pixels[k - 1] is the first pixel of label k's region. The sums
// of every label, added up over the strips, are left in `sums`, for the
// centroids (centroids_from_sums). Without `paint`, the sums alone: the
// result picture is left as it is, for an overlay drawn after.
void finish_in_strips(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                      int strips, const std::vector<cv::Point>& first_pixels,
                      SumsTable& sums, Gathering* gathering = nullptr,
                      bool paint = true);

}  // namespace objcount
