/*
 * Decides whether a pixel's hue, saturation and brightness lie within the spans given, and writes
 * the answers of a row as a mask. A row of 8-bit components goes through full vectors first, and
 * the column where they stop is where the one-pixel test takes over; 16-bit rows and single pixels
 * use the one-pixel test alone. Both paths must agree on a pixel, so a change to the rule in one
 * belongs in the other. The conversion to real-valued HSV shares its hue numerator with the
 * one-pixel test.
 */
#include "analysis/common/colour_ranges.h"

#include <algorithm>
#include <cstddef>

#include <opencv2/core/hal/intrin.hpp>

namespace objcount {

namespace {

bool within(int value, const std::optional<ValueSpan>& span) {
  return !span || (value >= span->low && value <= span->high);
}

// The hexcone's hue as a fraction: degrees = numerator / spread, where
// spread = max - min > 0.
int hue_numerator(const Bgr& c, int largest, int spread) {
  // Red wins a tie for largest, then green; the vector masks choose in the same order.
  if (largest == c.red) {
    const int numerator = 60 * (c.green - c.blue);
    // Blue 150, green 100, red 200 has spread 100 and numerator -3000; a full turn of 36000 makes
    // it 33000, which is 330 degrees.
    return numerator < 0 ? numerator + 360 * spread : numerator;
  }
  if (largest == c.green) return 60 * (c.blue - c.red) + 120 * spread;
  return 60 * (c.red - c.green) + 240 * spread;
}

bool in_range(const Bgr& c, const ColourRange& range) {
  const int largest = std::max({c.blue, c.green, c.red});
  if (!within(largest, range.brightness)) return false;
  const int spread = largest - std::min({c.blue, c.green, c.red});
  if (range.saturation) {
    // s = 255 spread / largest, compared without dividing.
    const int scaled = 255 * spread;
    // With spread 100 and largest 200 the saturation is 127.5: 25500 lies under 128 * 200 = 25600
    // and over 127 * 200 = 25400, so neither 128 to 255 nor 0 to 127 takes the pixel.
    const ValueSpan& s = *range.saturation;
    // Black counts as saturation 0. Without this case both products would be 0 and a span starting
    // above 0 would accept it.
    if (largest == 0) {
      if (s.low > 0) return false;
    } else if (scaled < s.low * largest || scaled > s.high * largest) {
      return false;
    }
  }
  if (range.hue) {
    if (spread == 0) return false;
    const int numerator = hue_numerator(c, largest, spread);
    const bool from_low = numerator >= range.hue->low * spread;
    const bool to_high = numerator <= range.hue->high * spread;
    // From 350 to 10, hue 355 passes only from_low and hue 5 only to_high, so one is enough; a
    // span that does not wrap needs both.
    const bool wraps = range.hue->low > range.hue->high;
    if (wraps ? !(from_low || to_high) : !(from_low && to_high)) return false;
  }
  return true;
}

// Many pixels a step: the hue compared in 16 bits. Each of the hexcone's
// sextant pairs spans 60 degrees either side of its base (0 or 360 where
// red is largest, 120 for green, 240 for blue): h >= L is 60 x >= (L -
// base) spread, with x the difference of the other two components, and a
// bound beyond 61 degrees from the base decides alike for every pixel of
// it, so it is clamped there, and no product outgrows 16 bits.
struct HueBounds {
  cv::v_int16 low[4];  // by base: 0, 360, 120, 240
  cv::v_int16 high[4];
};

// A low of 330 lies 330, -30, 210 and 90 from the four bases, kept as 61, -30, 61 and 61. The
// limit is 61 rather than 60 because x can equal the spread, and a bound clamped to 60 would then
// hold by equality.
HueBounds hue_bounds(const ValueSpan& hue) {
  constexpr int BASES[4] = {0, 360, 120, 240};
  HueBounds bounds;
  for (int k = 0; k < 4; ++k) {
    auto clamped = [&](int degrees) {
      return cv::vx_setall_s16(
          static_cast<short>(std::clamp(degrees - BASES[k], -61, 61)));
    };
    bounds.low[k] = clamped(hue.low);
    bounds.high[k] = clamped(hue.high);
  }
  return bounds;
}

// Expanding fills with zeros, so values of 0 to 255 stay positive when read as signed, and their
// differences can go below zero.
cv::v_int16 widened(const cv::v_uint8& v, bool high_half) {
  cv::v_uint16 low, high;
  cv::v_expand(v, low, high);
  return cv::v_reinterpret_as_s16(high_half ? high : low);
}

struct Widened {
  cv::v_int16 blue, green, red, largest, spread;
};

// Whether the hue of half the lanes lies in the span.
cv::v_int16 hue_within(const Widened& c, const HueBounds& bounds, bool wraps) {
  const cv::v_int16 red_largest = c.red == c.largest;
  const cv::v_int16 green_largest = ~red_largest & (c.green == c.largest);
  const cv::v_int16 x = cv::v_select(
      red_largest, c.green - c.blue,
      cv::v_select(green_largest, c.blue - c.red, c.red - c.green));
  // These lanes are measured from base 360 instead of having 360 * spread added, which would reach
  // 91800 and not fit 16 bits.
  const cv::v_int16 below_zero = red_largest & (x < cv::vx_setzero_s16());
  auto by_base = [&](const cv::v_int16(&bound)[4]) {
    return cv::v_select(red_largest,
                        cv::v_select(below_zero, bound[1], bound[0]),
                        cv::v_select(green_largest, bound[2], bound[3]));
  };
  const cv::v_int16 sixty_x = cv::v_mul_wrap(x, cv::vx_setall_s16(60));
  const cv::v_int16 from_low =
      sixty_x >= cv::v_mul_wrap(by_base(bounds.low), c.spread);
  const cv::v_int16 to_high =
      sixty_x <= cv::v_mul_wrap(by_base(bounds.high), c.spread);
  const cv::v_int16 within =
      wraps ? (from_low | to_high) : (from_low & to_high);
  // A grey lane has spread 0, so both comparisons read 0 against 0 and hold; this mask rejects it,
  // as a pixel without hue.
  return within & (c.spread != cv::vx_setzero_s16());
}

// s = 255 spread / largest within [low, high], compared without dividing;
// 0 where largest is 0.
cv::v_int16 saturation_within(const Widened& c, const ValueSpan& span) {
  // Unsigned lanes are needed here: 255 * 255 = 65025 fits 16 bits only without a sign. The span's
  // ends must lie within 0 to 255 for the products below to fit too.
  const cv::v_uint16 scaled = cv::v_mul_wrap(cv::v_reinterpret_as_u16(c.spread),
                                             cv::vx_setall_u16(255));
  const cv::v_uint16 largest = cv::v_reinterpret_as_u16(c.largest);
  const cv::v_uint16 low = cv::v_mul_wrap(
      largest, cv::vx_setall_u16(static_cast<std::uint16_t>(span.low)));
  const cv::v_uint16 high = cv::v_mul_wrap(
      largest, cv::vx_setall_u16(static_cast<std::uint16_t>(span.high)));
  cv::v_int16 within =
      cv::v_reinterpret_as_s16((scaled >= low) & (scaled <= high));
  if (span.low > 0) within &= c.largest != cv::vx_setzero_s16();
  return within;
}

// Returns how many pixels it has written, a whole number of vectors, leaving the rest to the
// caller. One and two channels return 0, so the caller does the whole row.
template <int CHANNELS>
int in_range_lanes(const std::uint8_t* pixels, int cols,
                   const ColourRange& range, std::uint8_t* mask) {
  constexpr int LANES = cv::v_uint8::nlanes;
  if constexpr (CHANNELS < 3) {
    return 0;
  } else {
    const bool wraps = range.hue && range.hue->low > range.hue->high;
    const HueBounds bounds = range.hue ? hue_bounds(*range.hue) : HueBounds{};
    int j = 0;
    for (; j + LANES <= cols; j += LANES) {
      cv::v_uint8 c[4];
      load_lanes<CHANNELS>(pixels + std::ptrdiff_t{CHANNELS} * j, c);
      const cv::v_uint8 largest = cv::v_max(c[0], cv::v_max(c[1], c[2]));
      const cv::v_uint8 spread =
          largest - cv::v_min(c[0], cv::v_min(c[1], c[2]));
      cv::v_uint8 inside = cv::vx_setall_u8(255);
      if (range.brightness) {
        inside &=
            (largest >= cv::vx_setall_u8(
                            static_cast<std::uint8_t>(range.brightness->low))) &
            (largest <= cv::vx_setall_u8(
                            static_cast<std::uint8_t>(range.brightness->high)));
      }
      cv::v_int16 halves[2];
      for (int h = 0; h < 2; ++h) {
        const Widened w{widened(c[0], h == 1), widened(c[1], h == 1),
                        widened(c[2], h == 1), widened(largest, h == 1),
                        widened(spread, h == 1)};
        // All bits set means true, so a span that is not given leaves its lanes unchanged.
        halves[h] = cv::vx_setall_s16(-1);
        if (range.saturation) {
          halves[h] &= saturation_within(w, *range.saturation);
        }
        if (range.hue) halves[h] &= hue_within(w, bounds, wraps);
      }
      // Packing narrows -1 to a byte of all ones and 0 to 0, so the result is already 255 or 0.
      // The low half goes first to put the lanes back in pixel order.
      inside &= cv::v_reinterpret_as_u8(cv::v_pack(halves[0], halves[1]));
      cv::v_store(mask + j, inside);
    }
    return j;
  }
}

template <int CHANNELS>
void in_range_row_of(const std::uint8_t* pixels, int cols,
                     const ColourRange& range, std::uint8_t* mask) {
  // With 16 lanes and 20 columns the vectors write columns 0 to 15 and this loop 16 to 19.
  for (int j = in_range_lanes<CHANNELS>(pixels, cols, range, mask); j < cols;
       ++j) {
    const Bgr c = bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS);
    mask[j] = in_range(c, range) ? 255 : 0;
  }
}

}  // namespace

void in_range_row(const std::uint8_t* pixels, int cols, int channels,
                  const ColourRange& range, std::uint8_t* mask) {
  for_channel_count(channels, [&](auto c) {
    in_range_row_of<decltype(c)::value>(pixels, cols, range, mask);
  });
}

// 16-bit components keep every product within an int: 360 x 65535 at
// most.
void in_range_row(const std::uint16_t* pixels, int cols, int channels,
                  const ColourRange& range, std::uint8_t* mask) {
  for (int j = 0; j < cols; ++j) {
    const Bgr c = bgr_of(pixels + std::ptrdiff_t{channels} * j, channels);
    mask[j] = in_range(c, range) ? 255 : 0;
  }
}

bool in_range_at(const std::uint8_t* pixel, int channels,
                 const ColourRange& range) {
  return in_range(bgr_of(pixel, channels), range);
}

bool in_range_at(const std::uint16_t* pixel, int channels,
                 const ColourRange& range) {
  return in_range(bgr_of(pixel, channels), range);
}

Hsv hsv_at(const std::uint8_t* pixel, int channels) {
  return hsv_of(bgr_of(pixel, channels));
}

Hsv hsv_at(const std::uint16_t* pixel, int channels) {
  return hsv_of(bgr_of(pixel, channels));
}

// Black keeps saturation 0 and grey keeps an empty hue, so neither quotient divides by zero.
Hsv hsv_of(const Bgr& c) {
  Hsv hsv;
  hsv.brightness = std::max({c.blue, c.green, c.red});
  const int spread = hsv.brightness - std::min({c.blue, c.green, c.red});
  if (hsv.brightness > 0) {
    hsv.saturation = 255.0 * spread / hsv.brightness;
  }
  if (spread > 0) {
    hsv.hue =
        static_cast<double>(hue_numerator(c, hsv.brightness, spread)) / spread;
  }
  return hsv;
}

}  // namespace objcount
