#pragma once
// The threshold and the labelling of one picture in horizontal strips at
// once, with the same label image as the one pass over the whole picture.
//
//   label_in_strips   thresholds and labels the strips side by side, then
//                     joins the regions that cross strip borders
//
// Each strip is thresholded and labelled on its own: a region wholly inside
// it is measured and, when small, erased at once, as in the one pass. A
// region that reaches the strip's first or last row may go on in the strip
// beside, so it is kept, with the runs it has on those rows. The runs of
// facing rows that touch join their regions (a union-find in which the
// region met first in scan order stands for the whole). The joined regions
// are then numbered in the scan order of their first pixels, the small ones
// erased and the 255th kept one is the limit, as in the one pass; a last
// pass over each strip writes the numbers, into a wider label image where
// there is no limit and 8 bits do not hold them.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/strips.h"
#include "analysis/labelling/labelling.h"
#include "analysis/levels/binarise.h"

namespace objcount {

// What the strips leave out beyond the smallest area, as the rules of
// region_rules.h do (in their order: the smallest, the largest, the
// border), and whether the 255th region counted is the limit.
struct StripRules {
  bool limit = true;
  std::optional<std::int64_t> max_area;
  bool exclude_edges = false;
};

// Writes FinalLabel_image (one 8-bit channel, the size of Orig_image) as
// threshold_picture at `level` and label_components with `min_area`
// would, working on `strip_count` strips side by side, and the first pixel
// of each kept region, in label order. Orig_image may be the label image
// itself, holding the red plane. At the limit the label image is left
// unfinished; without it, a picture of 255 regions or more gets a label
// image of 16 or 32 bits, as wide as its count needs.
LabellingResult label_in_strips(const cv::Mat& Orig_image,
                                cv::Mat& FinalLabel_image, int strip_count,
                                const ObjectLevel& level, std::int64_t min_area,
                                std::vector<cv::Point>& first_pixels,
                                const StripRules& rules = {});

}  // namespace objcount
