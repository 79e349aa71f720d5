#pragma once
// Component labelling of the label image.
//
//   label_components   labels the 4-connected regions in scan order and
//                      erases the small ones
//
// The scan meets each region at its first pixel and fills it from there at
// once, so every region is filled exactly once and gets its label in the
// scan order of its first pixel. A region of min_area pixels or fewer is
// erased again from the spans the fill noted while it was still that
// small, without a second fill. The fill is a scanline seed fill (see
// region_fill.h); its cost, like the scan's, is linear in the number of
// pixels.

#include <cstdint>

#include <opencv2/core.hpp>

#include "analysis/common/image_conventions.h"

namespace objcount {

enum class LabellingOutcome { complete, limit_reached };

struct LabellingResult {
  LabellingOutcome outcome = LabellingOutcome::complete;
  // Regions kept, labelled 1 .. region_count (254 at most).
  int region_count = 0;
  // The area of the largest of them; 0 when there is none.
  std::int64_t largest_area = 0;
};

// Labels the 4-connected regions of FinalLabel_image (0 and 255 on entry) in
// place: regions larger than `min_area` pixels get 1, 2, 3 ... in the scan
// order of their first pixels, smaller ones become background. A 255th kept
// region stops the pass with limit_reached.
LabellingResult label_components(cv::Mat& FinalLabel_image,
                                 std::int64_t min_area = MIN_AREA);

}  // namespace objcount
