#pragma once
// The threshold with every hole filled: a background pixel from which no
// 8-connected path of background leads to the border becomes object.
// With 4-connected regions and 8-connected background, a hole lies within
// one region alone, so this is each region taking in its holes, and any
// region inside them.
//
//   threshold_filled   the threshold, then the background that reaches the
//                      border flooded from it, strip by strip side by
//                      side, until no strip reaches more
//
// Each strip floods its background from the picture's border within it,
// then, round after round, from the pixels of its first and last rows
// that touch background reached in the strip beside; what is not reached
// is a hole.

#include <opencv2/core.hpp>

#include "analysis/levels/binarise.h"

namespace objcount {

// `mask` (8-bit, the size of `source`; it may be a one-channel `source`
// itself) 255 where a pixel of `source` is object at `level` or lies in a
// hole, 0 elsewhere.
void threshold_filled(const cv::Mat& source, cv::Mat& mask, int strips,
                      const ObjectLevel& level);

}  // namespace objcount
