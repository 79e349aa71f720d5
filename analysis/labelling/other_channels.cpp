/*
 * Tries green and then blue: the channel's values are counted into a histogram, Otsu's level is
 * taken from it, and the channel is accepted unless one connected region of its objects covers
 * over half the picture. The histogram also tells whether so many object pixels exist at all, so
 * the picture is thresholded and labelled only when such a region is possible.
 */
#include "analysis/labelling/other_channels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/common/strips.h"
#include "analysis/labelling/labelling.h"
#include "analysis/labelling/strip_labelling.h"
#include "analysis/levels/binarise.h"
#include "analysis/levels/otsu_level.h"

namespace objcount {

namespace {

// Whether a 4-connected region of the objects at `level` covers over half
// the picture: the labelling erases every region of half the picture or
// less, and keeps the one larger, if there is one.
bool holds_region_over_half(const cv::Mat& Orig_image, const ObjectLevel& level,
                            int strips) {
  // Rounding down keeps the test exact for odd sizes: of 9 pixels half is 4, so a region of 5 is
  // kept; of 10 it is 5, so a region of 5 is erased.
  const auto half = static_cast<std::int64_t>(Orig_image.total()) / 2;
  cv::Mat labels(Orig_image.size(), CV_8UC1);
  if (strips > 1) {
    std::vector<cv::Point> first_pixels;
    return label_in_strips(Orig_image, labels, strips, level, half,
                           first_pixels)
               .region_count > 0;
  }
  threshold_picture(Orig_image, labels, level);
  return label_components(labels, half).region_count > 0;
}

std::int64_t objects_of(const ValueHistogram& histogram,
                        const ObjectLevel& level) {
  std::int64_t objects = 0;
  for (std::size_t v = 0; v < histogram.size(); ++v) {
    if (is_object_value(static_cast<int>(v), level)) objects += histogram[v];
  }
  return objects;
}

}  // namespace

std::optional<ChannelLevel> channel_separating(const cv::Mat& Orig_image,
                                               bool dark, int strips) {
  if (Orig_image.channels() < 3) return std::nullopt;
  strips = strips_over(Orig_image.rows, strips);
  for (const Channel channel : {Channel::green, Channel::blue}) {
    PixelValue value;
    value.channel = channel;
    const ValueHistogram histogram =
        count_values_in_strips(Orig_image, value, strips);
    ObjectLevel level = otsu_level(histogram, dark);
    if (level.nothing) continue;
    // otsu_level sees only the counts, so the channel is added here, before the level is applied
    // to the picture's own pixels.
    level.value = value;
    const bool may_hold_one = 2 * objects_of(histogram, level) >
                              static_cast<std::int64_t>(Orig_image.total());
    if (may_hold_one && holds_region_over_half(Orig_image, level, strips)) {
      continue;
    }
    return ChannelLevel{channel, level.level};
  }
  return std::nullopt;
}

}  // namespace objcount
