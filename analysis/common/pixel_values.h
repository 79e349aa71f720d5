#pragma once
// The value of each pixel that the level is applied to: one component,
// the library's grey, the largest component, a stain's amount by colour
// deconvolution, or, under a colour range, whether the pixel lies in it.
//
//   channel_named / channel_name   the names of the command line
//   component_read                 the component a channel reads as it is
//   values_of_row                  a row of values
//   in_range_row                   a row of 255 where in the range, else 0
//   stain_threshold_row            a row of a stain's threshold
//   value_at / hsv_at              one pixel, for the readouts
//
// Pixels are 8-bit, blue, green, red (and alpha) for three or four
// channels; a grey picture (with or without alpha) is its grey level in
// every component.

#include <cstdint>
#include <optional>
#include <type_traits>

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

// Whole numbers from low to high, both included; for hue, degrees, and
// low above high wraps through 0.
struct ValueSpan {
  int low = 0;
  int high = 0;
};

// HSV's hexcone in real numbers: v = max, s = 255 (max - min) / max (0
// where max is 0), h in degrees, none where max = min. A pixel is in the
// range when it lies within every span given.
struct ColourRange {
  std::optional<ValueSpan> hue;
  std::optional<ValueSpan> saturation;
  std::optional<ValueSpan> brightness;
};

inline bool range_given(const ColourRange& range) {
  return range.hue || range.saturation || range.brightness;
}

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

// 255 where a pixel lies in `range`, 0 where not. `mask` may be `pixels`
// for one channel: each pixel is read before it is written.
void in_range_row(const std::uint8_t* pixels, int cols, int channels,
                  const ColourRange& range, std::uint8_t* mask);

// 255 where a stain's amount is `level` or more (below it when dark), 0
// elsewhere, judged on the density itself. `mask` may be `pixels` for one
// channel.
void stain_threshold_row(const std::uint8_t* pixels, int cols, int channels,
                         Channel stain, int level, bool dark,
                         std::uint8_t* mask);

int value_at(const std::uint8_t* pixel, int channels, const PixelValue& value);

// Calls `run` with std::integral_constant<int, N> for a picture of N
// channels (1 to 4), so that a loop over its pixels is made for each.
template <typename Run>
void for_channel_count(int channels, Run&& run) {
  switch (channels) {
    case 1:
      run(std::integral_constant<int, 1>());
      break;
    case 2:
      run(std::integral_constant<int, 2>());
      break;
    case 3:
      run(std::integral_constant<int, 3>());
      break;
    default:
      run(std::integral_constant<int, 4>());
      break;
  }
}
bool in_range_at(const std::uint8_t* pixel, int channels,
                 const ColourRange& range);

struct Hsv {
  std::optional<double> hue;  // degrees, 0 up to 360
  double saturation = 0;      // 0 .. 255
  int brightness = 0;
};
Hsv hsv_at(const std::uint8_t* pixel, int channels);

}  // namespace objcount
