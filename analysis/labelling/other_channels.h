#pragma once
// Where red takes a picture's background for an object, the channel that
// may hold the objects instead, for the hint that names it.
//
//   channel_separating   green, then blue, at Otsu's level: the first
//                        under which no region covers over half the picture

#include <optional>

#include <opencv2/core.hpp>

#include "analysis/common/pixel_values.h"

namespace objcount {

struct ChannelLevel {
  Channel channel = Channel::red;
  int level = 0;  // Otsu's, for objects lighter or, with dark, darker
};

// Nothing for a picture of fewer than three channels, or where neither
// green nor blue leaves every 4-connected region within half the picture.
// The picture is read in `strips` strips side by side.
std::optional<ChannelLevel> channel_separating(const cv::Mat& Orig_image,
                                               bool dark, int strips);

}  // namespace objcount
