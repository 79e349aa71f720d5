#include "analysis/levels/other_channels.h"

#include <cstddef>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/common/strips.h"
#include "analysis/levels/binarise.h"
#include "analysis/levels/otsu_level.h"

namespace objcount {

namespace {

// Erases the 4-connected region of `mask` at (j, i), if it is object, and
// returns its area.
std::int64_t erase_region(cv::Mat& mask, int i, int j) {
  if (mask.at<std::uint8_t>(i, j) != UNLABELLED_OBJECT) return 0;
  return cv::floodFill(mask, cv::Point(j, i), cv::Scalar(BACKGROUND), nullptr,
                       cv::Scalar(), cv::Scalar(), 4);
}

// Whether a 4-connected region of `mask` (255 object, 0 background) covers
// over half of it; the regions met are erased. The regions through a
// coarse grid of pixels come first: a picture's background taken for an
// object is met at once, and once the object left is half the picture or
// less, no region is larger.
bool holds_region_over_half(cv::Mat& mask, std::int64_t objects) {
  const auto half = static_cast<std::int64_t>(mask.total()) / 2;
  constexpr int GRID = 64;
  for (int pass = 0; pass < 2; ++pass) {
    const int step = pass == 0 ? GRID : 1;
    for (int i = 0; i < mask.rows; i += step) {
      for (int j = 0; j < mask.cols; j += step) {
        if (objects <= half) return false;
        const std::int64_t area = erase_region(mask, i, j);
        if (area > half) return true;
        objects -= area;
      }
    }
  }
  return false;
}

std::int64_t objects_of(const ValueHistogram& histogram,
                        const ObjectLevel& level) {
  std::int64_t objects = 0;
  for (int v = 0; v < 256; ++v) {
    if (is_object_value(v, level)) {
      objects += histogram[static_cast<std::size_t>(v)];
    }
  }
  return objects;
}

}  // namespace

std::optional<ChannelLevel> channel_separating(const cv::Mat& Orig_image,
                                               bool dark, int strips) {
  if (Orig_image.channels() < 3) return std::nullopt;
  strips = strips_over(Orig_image.rows, strips);
  cv::Mat mask;
  for (const Channel channel : {Channel::green, Channel::blue}) {
    PixelValue value;
    value.channel = channel;
    const ValueHistogram histogram =
        count_values_in_strips(Orig_image, value, strips);
    ObjectLevel level = otsu_level(histogram, dark);
    if (level.nothing) continue;
    level.value = value;
    const std::int64_t objects = objects_of(histogram, level);
    if (2 * objects > static_cast<std::int64_t>(Orig_image.total())) {
      mask.create(Orig_image.size(), CV_8UC1);
      for_each_strip(Orig_image.rows, strips, [&](int, StripRows r) {
        cv::Mat part = mask.rowRange(r.top, r.bottom);
        threshold_picture(Orig_image.rowRange(r.top, r.bottom), part, level);
      });
      if (holds_region_over_half(mask, objects)) continue;
    }
    return ChannelLevel{channel, level.level};
  }
  return std::nullopt;
}

}  // namespace objcount
