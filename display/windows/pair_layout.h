#pragma once
// Where the two windows go: side by side, "Orig" on the left, "Result"
// right of it and level with it, the pair centred in the usable area. When
// the pair at the picture's own size, with the window manager's frames and
// the gap between them, does not fit the area, both pictures are shown
// scaled down by the one largest factor that fits, aspect kept.

#include <opencv2/core.hpp>

#include "display/windows/frame_extents.h"

namespace objcount {

constexpr int GAP_BETWEEN_WINDOWS = 10;

// The size both pictures are shown at: the picture's own size when the
// pair fits the area, else the largest scaled size that does.
cv::Size shown_size(cv::Size picture, const FrameExtents& frame, cv::Rect area);

// The top-left corners of the two windows' outer rectangles (frames
// included), given their outer sizes as they stand.
struct PairPlaces {
  cv::Point orig;
  cv::Point result;
};
PairPlaces place_pair(cv::Size orig_outer, cv::Size result_outer,
                      cv::Rect area);

}  // namespace objcount
