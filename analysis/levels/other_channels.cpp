#include "analysis/levels/other_channels.h"

#include <cstdint>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/levels/binarise.h"
#include "analysis/levels/otsu_level.h"

namespace objcount {

namespace {

// Whether a 4-connected region of `mask` (255 object, 0 background) covers
// over half of it; the regions met are erased.
bool holds_region_over_half(cv::Mat& mask) {
  const auto half = static_cast<std::int64_t>(mask.total()) / 2;
  if (cv::countNonZero(mask) <= half) return false;
  for (int i = 0; i < mask.rows; ++i) {
    const auto* row = mask.ptr<std::uint8_t>(i);
    for (int j = 0; j < mask.cols; ++j) {
      if (row[j] != UNLABELLED_OBJECT) continue;
      const int area =
          cv::floodFill(mask, cv::Point(j, i), cv::Scalar(BACKGROUND), nullptr,
                        cv::Scalar(), cv::Scalar(), 4);
      if (area > half) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ChannelLevel> channel_separating(const cv::Mat& Orig_image,
                                               bool dark) {
  if (Orig_image.channels() < 3) return std::nullopt;
  cv::Mat mask(Orig_image.size(), CV_8UC1);
  for (const Channel channel : {Channel::green, Channel::blue}) {
    PixelValue value;
    value.channel = channel;
    ValueHistogram histogram{};
    count_values(Orig_image, value, histogram);
    ObjectLevel level = otsu_level(histogram, dark);
    if (level.nothing) continue;
    level.value = value;
    threshold_picture(Orig_image, mask, level);
    if (!holds_region_over_half(mask)) {
      return ChannelLevel{channel, level.level};
    }
  }
  return std::nullopt;
}

}  // namespace objcount
