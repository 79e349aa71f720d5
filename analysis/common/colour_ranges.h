#pragma once
// Colour ranges: HSV's hexcone in real numbers, v = max, s = 255 (max -
// min) / max (0 where max is 0), h in degrees, none where max = min,
// compared in whole numbers without dividing, so that no end rounds. A
// picture of 16 bits a channel has its brightness in its own units, its
// saturation on 255 as for 8 bits.
//
//   in_range_row   a row of 255 where in the range, else 0
//   in_range_at    one pixel
//   hsv_at         one pixel's hue, saturation and brightness

#include <cstdint>
#include <optional>

#include "analysis/common/pixel_layout.h"

namespace objcount {

// Whole numbers from low to high, both included; for hue, degrees, and
// low above high wraps through 0.
struct ValueSpan {
  int low = 0;
  int high = 0;
};

// A pixel is in the range when it lies within every span given.
struct ColourRange {
  std::optional<ValueSpan> hue;
  std::optional<ValueSpan> saturation;
  std::optional<ValueSpan> brightness;
};

inline bool range_given(const ColourRange& range) {
  return range.hue || range.saturation || range.brightness;
}

// 255 where a pixel lies in `range`, 0 where not. `mask` may be `pixels`
// for one channel: each pixel is read before it is written.
void in_range_row(const std::uint8_t* pixels, int cols, int channels,
                  const ColourRange& range, std::uint8_t* mask);

void in_range_row(const std::uint16_t* pixels, int cols, int channels,
                  const ColourRange& range, std::uint8_t* mask);

bool in_range_at(const std::uint8_t* pixel, int channels,
                 const ColourRange& range);
bool in_range_at(const std::uint16_t* pixel, int channels,
                 const ColourRange& range);

struct Hsv {
  std::optional<double> hue;  // degrees, 0 up to 360
  double saturation = 0;      // 0 .. 255
  int brightness = 0;
};
Hsv hsv_at(const std::uint8_t* pixel, int channels);
Hsv hsv_at(const std::uint16_t* pixel, int channels);
Hsv hsv_of(const Bgr& components);

}  // namespace objcount
