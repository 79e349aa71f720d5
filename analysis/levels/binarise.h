#pragma once
// The threshold: the first stage of a sample.
//
//   threshold_picture   writes the label image's starting state
//   copy_value_plane    the values alone, with their histogram, for a
//                       level chosen from the picture itself
//   count_values        the histogram alone
//
// Each pixel's value (red unless a run asks for another, pixel_values.h)
// decides what is object. One pass per row reads many pixels at once and
// writes 255 for object and 0 for background straight into the label
// image; a value computed from several components is written there first
// and thresholded in place.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/pixel_values.h"

namespace objcount {

// Without options, red values from this one up count as object.
constexpr int RED_THRESHOLD = 40;

// The level in force for one picture: object where the value is `level`
// or more, or, for dark objects, where it is below it; under a colour
// range, where the pixel lies in the range, whatever the level.
struct ObjectLevel {
  int level = RED_THRESHOLD;  // 0 .. 255, or 65535 for 16-bit pictures
  bool dark = false;
  // No pixel is object whatever its value: a picture of one value, in
  // which a level chosen from the picture has nothing to separate.
  bool nothing = false;
  PixelValue value;
};

// The threshold rule for one value.
inline bool is_object_value(int value, const ObjectLevel& level) {
  if (level.nothing) return false;
  return (value >= level.level) != level.dark;
}

// The threshold rule for one pixel of `channels`.
inline bool is_object_pixel(const std::uint8_t* pixel, int channels,
                            const ObjectLevel& level) {
  if (is_range(level.value))
    return in_range_at(pixel, channels, level.value.range);
  return is_object_value(value_at(pixel, channels, level.value), level);
}

// The same level read from a plane of the values themselves.
inline ObjectLevel level_over_values(ObjectLevel level) {
  level.value = PixelValue{};
  return level;
}

// The channel that carries red: blue, green, red order for three or four
// channels; a grey picture's only channel (with or without alpha) stands in
// for red.
constexpr int red_channel_for(int channels) { return channels >= 3 ? 2 : 0; }

// Sets FinalLabel_image (one 8-bit channel, the size of Orig_image) to 255
// where a pixel of Orig_image (8- or 16-bit, 1 to 4 channels) is object at
// `level`
// and to 0 elsewhere. A one-channel Orig_image may be FinalLabel_image
// itself: each pixel is read before it is written.
void threshold_picture(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                       const ObjectLevel& level = {});

// The same in `strips` strips side by side.
void threshold_in_strips(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                         const ObjectLevel& level, int strips);

// How many pixels have each value: 256 counts for a picture of 8 bits a
// channel, 65536 for 16; an empty histogram has no value counted yet.
using ValueHistogram = std::vector<std::uint32_t>;

// Copies the values of Orig_image (8-bit) into `plane` (one 8-bit
// channel, its size) and adds each to `histogram`, in the one pass that reads
// the picture: the threshold then reads the plane, at level_over_values.
void copy_value_plane(const cv::Mat& Orig_image, const PixelValue& value,
                      cv::Mat& plane, ValueHistogram& histogram);

// Adds each pixel's value to `histogram`, writing nothing.
void count_values(const cv::Mat& Orig_image, const PixelValue& value,
                  ValueHistogram& histogram);
// The histogram of the values, in `strips` strips side by side.
ValueHistogram count_values_in_strips(const cv::Mat& Orig_image,
                                      const PixelValue& value, int strips);
// The counts of several parts added up.
ValueHistogram sum_of(const std::vector<ValueHistogram>& histograms);

}  // namespace objcount
