#pragma once
// The value of each pixel that the level is applied to: one component,
// the library's grey, the largest component, a stain's amount by colour
// deconvolution, or, under a colour range, whether the pixel lies in it.
//
//   channel_named / channel_name   the names of the command line
//   component_read                 the component a channel reads as it is
//   values_of_row                  a row of values
//   value_at                       one pixel, for the readouts
//
// The stains are in stain_amounts.h, the colour ranges in colour_ranges.h.
// Pixels are as pixel_layout.h has them. A picture of 16 bits a channel
// has values of 16 bits, in its own units.

#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>

#include "analysis/common/colour_ranges.h"
#include "analysis/common/stain_amounts.h"

namespace objcount {

enum class Channel : std::uint8_t {
  red,
  green,
  blue,
  grey,  // cv::cvtColor's BGR to grey, exactly
  max,   // the largest component: HSV's brightness
  hematoxylin,
  eosin,
  dab,
};

std::optional<Channel> channel_named(const char* name);
const char* channel_name(Channel channel);
// A stain's amount needs three components: a grey picture has none.
bool is_stain(Channel channel);

// What a pixel's value is. Under a colour range, the value measured is
// its brightness, and the range, not a level, says what is object.
struct PixelValue {
  Channel channel = Channel::red;
  ColourRange range;
};

inline bool is_range(const PixelValue& value) {
  return range_given(value.range);
}

// The component of a pixel of `channels` that is the value itself, or -1
// where the value is computed from several.
int component_read(const PixelValue& value, int channels);

// The value of each of `cols` pixels of `channels`, into `values`; under a
// range, the brightness.
void values_of_row(const std::uint8_t* pixels, int cols, int channels,
                   const PixelValue& value, std::uint8_t* values);

int value_at(const std::uint8_t* pixel, int channels, const PixelValue& value);

void values_of_row(const std::uint16_t* pixels, int cols, int channels,
                   const PixelValue& value, std::uint16_t* values);
int value_at(const std::uint16_t* pixel, int channels, const PixelValue& value);

// The largest value a channel of the picture's depth holds: 255 for 8
// bits, 65535 for 16.
int most_value_of(const cv::Mat& picture);

// The stain a channel is, for is_stain(channel).
Stain stain_of(Channel channel);

}  // namespace objcount
