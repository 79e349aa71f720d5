#include "analysis/common/pixel_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <opencv2/core/hal/intrin.hpp>

namespace objcount {

namespace {

struct Named {
  Channel channel;
  const char* name;
};

constexpr Named CHANNEL_NAMES[] = {
    {Channel::red, "red"},     {Channel::green, "green"},
    {Channel::blue, "blue"},   {Channel::grey, "grey"},
    {Channel::max, "max"},     {Channel::hematoxylin, "hematoxylin"},
    {Channel::eosin, "eosin"}, {Channel::dab, "dab"},
};

// The three components of a pixel, whatever its channels.
struct Bgr {
  int blue;
  int green;
  int red;
};

Bgr bgr_of(const std::uint8_t* pixel, int channels) {
  if (channels < 3) return {pixel[0], pixel[0], pixel[0]};
  return {pixel[0], pixel[1], pixel[2]};
}

// The library's fixed-point BGR to grey for 8-bit pictures: 0.114, 0.587
// and 0.299 in 15 bits, adding up to 1, rounded (found equal to cvtColor
// for every colour).
constexpr int GREY_SHIFT = 15;
constexpr int BLUE_TO_GREY = 3735;
constexpr int GREEN_TO_GREY = 19235;
constexpr int RED_TO_GREY = 9798;

int grey_of(const Bgr& c) {
  return (c.blue * BLUE_TO_GREY + c.green * GREEN_TO_GREY +
          c.red * RED_TO_GREY + (1 << (GREY_SHIFT - 1))) >>
         GREY_SHIFT;
}

// Ruifrok and Johnston's stains: each row of this matrix's inverse is the
// optical density of one of red, green, blue per unit of hematoxylin,
// eosin and DAB (the inverse of rows (0.65, 0.70, 0.29), (0.07, 0.99,
// 0.11), (0.27, 0.57, 0.78)), to the last bit as scikit-image has it.
constexpr double HED_FROM_RGB[3][3] = {
    {0x1.e0c37a053b84dp+0, -0x1.01f73afa7905ap+0, -0x1.1cbb3667e94d7p-1},
    {-0x1.0df59cbcafdf6p-4, 0x1.227db08fa9f88p+0, -0x1.158c73e80817dp-3},
    {-0x1.342d33b262fc7p-1, -0x1.ebf1b27084584p-2, 0x1.92d6aafa763f2p+0}};

constexpr double FULL_SCALE = 255;
constexpr double LEAST_TRANSMITTANCE = 1e-6;

double optical_density(int component) {
  return -std::log10(std::max(component / FULL_SCALE, LEAST_TRANSMITTANCE));
}

// The amount shown for a stain density c of 0 or more.
int amount_of_density(double c) {
  return static_cast<int>(
      std::floor(FULL_SCALE * (1 - std::pow(10.0, -c)) + 0.5));
}

// The least density of 0 or more whose amount is `amount`, found among
// the doubles themselves, which for positive values are ordered as their
// bits are.
double least_density_for(int amount) {
  auto bits_of = [](double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
  };
  auto double_of = [](std::uint64_t bits) {
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  };
  std::uint64_t below = bits_of(0.0);  // amount 0
  std::uint64_t reaches = bits_of(1000.0);
  while (reaches - below > 1) {
    const std::uint64_t middle = below + (reaches - below) / 2;
    if (amount_of_density(double_of(middle)) >= amount) {
      reaches = middle;
    } else {
      below = middle;
    }
  }
  return double_of(reaches);
}

// Densities from 0 up to this are cut into buckets of 1 / BUCKETS_A_UNIT;
// from the last bucket on, the amount is the most there is.
constexpr double DENSEST = 8;
constexpr int BUCKETS_A_UNIT = 1024;
constexpr int BUCKETS = static_cast<int>(DENSEST) * BUCKETS_A_UNIT;

// One stain: each component's share of its density, the least density of
// each amount, and the amount at the start of each bucket of densities,
// so that a pixel's amount costs three lookups, two additions, a bucket
// and a comparison or two. The amount rises by at most 587 a unit of
// density (255 ln 10, at 0), less than one a bucket.
struct StainTable {
  std::array<std::array<double, 256>, 3> share;  // red, green, blue
  std::array<double, 257> least;  // least[0] -inf, least[256] +inf
  std::array<std::uint8_t, BUCKETS> bucket_start;
};

StainTable stain_table(int stain) {
  StainTable table{};
  for (int v = 0; v < 256; ++v) {
    const double density = optical_density(v);
    for (std::size_t c = 0; c < 3; ++c) {
      table.share[c][static_cast<std::size_t>(v)] =
          density * HED_FROM_RGB[c][stain];
    }
  }
  table.least[0] = -HUGE_VAL;
  for (int amount = 1; amount < 256; ++amount) {
    table.least[static_cast<std::size_t>(amount)] = least_density_for(amount);
  }
  table.least[256] = HUGE_VAL;
  std::size_t amount = 0;
  for (int b = 0; b < BUCKETS; ++b) {
    const double start = static_cast<double>(b) / BUCKETS_A_UNIT;
    while (table.least[amount + 1] <= start) ++amount;
    table.bucket_start[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(amount);
  }
  return table;
}

const StainTable& table_of(Channel stain) {
  static const std::array<StainTable, 3> tables = {
      stain_table(0), stain_table(1), stain_table(2)};
  return tables[static_cast<std::size_t>(stain) -
                static_cast<std::size_t>(Channel::hematoxylin)];
}

double stain_density(const StainTable& table, const Bgr& c) {
  return table.share[0][static_cast<std::size_t>(c.red)] +
         table.share[1][static_cast<std::size_t>(c.green)] +
         table.share[2][static_cast<std::size_t>(c.blue)];
}

// The largest amount whose least density is reached: the amount at the
// start of the density's bucket, or one more, without a branch. A density
// below 0 is in the first bucket, whose amount is 0; one beyond the last
// bucket in the last, whose amount is the most there is.
int stain_amount(const StainTable& table, const Bgr& c) {
  const double density = stain_density(table, c);
  const double in_buckets =
      std::clamp(density * BUCKETS_A_UNIT, 0.0, double{BUCKETS - 1});
  const std::size_t amount =
      table.bucket_start[static_cast<std::size_t>(in_buckets)];
  return static_cast<int>(amount) + (table.least[amount + 1] <= density);
}

template <int CHANNELS>
void max_row(const std::uint8_t* pixels, int cols, std::uint8_t* values) {
  constexpr int LANES = cv::v_uint8::nlanes;
  int j = 0;
  if constexpr (CHANNELS >= 3) {
    for (; j + LANES <= cols; j += LANES) {
      cv::v_uint8 c[4];
      if constexpr (CHANNELS == 3) {
        cv::v_load_deinterleave(pixels + std::ptrdiff_t{3} * j, c[0], c[1],
                                c[2]);
      } else {
        cv::v_load_deinterleave(pixels + std::ptrdiff_t{4} * j, c[0], c[1],
                                c[2], c[3]);
      }
      cv::v_store(values + j, cv::v_max(c[0], cv::v_max(c[1], c[2])));
    }
  }
  for (; j < cols; ++j) {
    const Bgr c = bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS);
    values[j] = static_cast<std::uint8_t>(std::max({c.blue, c.green, c.red}));
  }
}

// Eight greys from eight of each component, as the library takes them:
// blue and green in pairs, and red paired with 1 for the rounding, each
// pair multiplied and added in one step.
cv::v_int16 weighted(const cv::v_int16& b, const cv::v_int16& g,
                     const cv::v_int16& r) {
  static const cv::v_int16 blue_green = [] {
    short pair[cv::v_int16::nlanes];
    for (int k = 0; k < cv::v_int16::nlanes; k += 2) {
      pair[k] = BLUE_TO_GREY;
      pair[k + 1] = GREEN_TO_GREY;
    }
    return cv::vx_load(pair);
  }();
  static const cv::v_int16 red_rounding = [] {
    short pair[cv::v_int16::nlanes];
    for (int k = 0; k < cv::v_int16::nlanes; k += 2) {
      pair[k] = RED_TO_GREY;
      pair[k + 1] = 1 << (GREY_SHIFT - 1);
    }
    return cv::vx_load(pair);
  }();
  const cv::v_int16 one = cv::vx_setall_s16(1);
  cv::v_int16 bg0, bg1, r0, r1;
  cv::v_zip(b, g, bg0, bg1);
  cv::v_zip(r, one, r0, r1);
  const cv::v_int32 low =
      (cv::v_dotprod(bg0, blue_green) + cv::v_dotprod(r0, red_rounding)) >>
      GREY_SHIFT;
  const cv::v_int32 high =
      (cv::v_dotprod(bg1, blue_green) + cv::v_dotprod(r1, red_rounding)) >>
      GREY_SHIFT;
  return cv::v_pack(low, high);
}

template <int CHANNELS>
void grey_row(const std::uint8_t* pixels, int cols, std::uint8_t* values) {
  constexpr int LANES = cv::v_uint8::nlanes;
  int j = 0;
  if constexpr (CHANNELS >= 3) {
    for (; j + LANES <= cols; j += LANES) {
      cv::v_uint8 c[4];
      if constexpr (CHANNELS == 3) {
        cv::v_load_deinterleave(pixels + std::ptrdiff_t{3} * j, c[0], c[1],
                                c[2]);
      } else {
        cv::v_load_deinterleave(pixels + std::ptrdiff_t{4} * j, c[0], c[1],
                                c[2], c[3]);
      }
      cv::v_uint16 b0, b1, g0, g1, r0, r1;
      cv::v_expand(c[0], b0, b1);
      cv::v_expand(c[1], g0, g1);
      cv::v_expand(c[2], r0, r1);
      auto s16 = [](const cv::v_uint16& v) {
        return cv::v_reinterpret_as_s16(v);
      };
      cv::v_store(values + j,
                  cv::v_pack_u(weighted(s16(b0), s16(g0), s16(r0)),
                               weighted(s16(b1), s16(g1), s16(r1))));
    }
  }
  for (; j < cols; ++j) {
    values[j] = static_cast<std::uint8_t>(
        grey_of(bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS)));
  }
}

// One component of many pixels a step: `component` of blue, green, red
// (and alpha), the first of one or two channels.
template <int CHANNELS>
void component_row(const std::uint8_t* pixels, int cols, int component,
                   std::uint8_t* values) {
  constexpr int LANES = cv::v_uint8::nlanes;
  const int at = CHANNELS < 3 ? 0 : component;
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    const std::uint8_t* block = pixels + std::ptrdiff_t{CHANNELS} * j;
    cv::v_uint8 c[4];
    if constexpr (CHANNELS == 1) {
      c[0] = cv::vx_load(block);
    } else if constexpr (CHANNELS == 2) {
      cv::v_load_deinterleave(block, c[0], c[1]);
    } else if constexpr (CHANNELS == 3) {
      cv::v_load_deinterleave(block, c[0], c[1], c[2]);
    } else {
      cv::v_load_deinterleave(block, c[0], c[1], c[2], c[3]);
    }
    cv::v_store(values + j, c[at]);
  }
  for (; j < cols; ++j) values[j] = pixels[std::ptrdiff_t{CHANNELS} * j + at];
}

template <int CHANNELS>
void computed_row(const std::uint8_t* pixels, int cols, Channel channel,
                  std::uint8_t* values) {
  if (channel == Channel::grey) {
    grey_row<CHANNELS>(pixels, cols, values);
    return;
  }
  if (channel == Channel::max) {
    max_row<CHANNELS>(pixels, cols, values);
    return;
  }
  const StainTable& table = table_of(channel);
  for (int j = 0; j < cols; ++j) {
    values[j] = static_cast<std::uint8_t>(stain_amount(
        table, bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS)));
  }
}

// Amount `level` or more is density least[level] or more.
template <int CHANNELS, bool DARK>
void stain_threshold_row_of(const std::uint8_t* pixels, int cols,
                            const StainTable& table, int level,
                            std::uint8_t* mask) {
  const double least = table.least[static_cast<std::size_t>(level)];
  for (int j = 0; j < cols; ++j) {
    const bool reached =
        stain_density(table, bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j,
                                    CHANNELS)) >= least;
    mask[j] = reached != DARK ? 255 : 0;
  }
}

bool within(int value, const std::optional<ValueSpan>& span) {
  return !span || (value >= span->low && value <= span->high);
}

// The hexcone's hue as a fraction: degrees = numerator / spread, where
// spread = max - min > 0.
int hue_numerator(const Bgr& c, int largest, int spread) {
  if (largest == c.red) {
    const int numerator = 60 * (c.green - c.blue);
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
    const ValueSpan& s = *range.saturation;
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
  return within & (c.spread != cv::vx_setzero_s16());
}

// s = 255 spread / largest within [low, high], compared without dividing;
// 0 where largest is 0.
cv::v_int16 saturation_within(const Widened& c, const ValueSpan& span) {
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
      if constexpr (CHANNELS == 3) {
        cv::v_load_deinterleave(pixels + std::ptrdiff_t{3} * j, c[0], c[1],
                                c[2]);
      } else {
        cv::v_load_deinterleave(pixels + std::ptrdiff_t{4} * j, c[0], c[1],
                                c[2], c[3]);
      }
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
        halves[h] = cv::vx_setall_s16(-1);
        if (range.saturation) {
          halves[h] &= saturation_within(w, *range.saturation);
        }
        if (range.hue) halves[h] &= hue_within(w, bounds, wraps);
      }
      inside &= cv::v_reinterpret_as_u8(cv::v_pack(halves[0], halves[1]));
      cv::v_store(mask + j, inside);
    }
    return j;
  }
}

template <int CHANNELS>
void in_range_row_of(const std::uint8_t* pixels, int cols,
                     const ColourRange& range, std::uint8_t* mask) {
  for (int j = in_range_lanes<CHANNELS>(pixels, cols, range, mask); j < cols;
       ++j) {
    const Bgr c = bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS);
    mask[j] = in_range(c, range) ? 255 : 0;
  }
}

}  // namespace

std::optional<Channel> channel_named(const char* name) {
  for (const Named& named : CHANNEL_NAMES) {
    if (std::strcmp(named.name, name) == 0) return named.channel;
  }
  return std::nullopt;
}

const char* channel_name(Channel channel) {
  for (const Named& named : CHANNEL_NAMES) {
    if (named.channel == channel) return named.name;
  }
  return "";
}

bool is_stain(Channel channel) {
  return channel == Channel::hematoxylin || channel == Channel::eosin ||
         channel == Channel::dab;
}

int component_read(const PixelValue& value, int channels) {
  if (is_range(value)) return channels < 3 ? 0 : -1;
  if (channels < 3) return is_stain(value.channel) ? -1 : 0;
  switch (value.channel) {
    case Channel::red:
      return 2;
    case Channel::green:
      return 1;
    case Channel::blue:
      return 0;
    default:
      return -1;
  }
}

void values_of_row(const std::uint8_t* pixels, int cols, int channels,
                   const PixelValue& value, std::uint8_t* values) {
  const int component = component_read(value, channels);
  const Channel channel = is_range(value) ? Channel::max : value.channel;
  for_channel_count(channels, [&](auto c) {
    constexpr int CHANNELS = decltype(c)::value;
    if (component >= 0) {
      component_row<CHANNELS>(pixels, cols, component, values);
    } else {
      computed_row<CHANNELS>(pixels, cols, channel, values);
    }
  });
}

void in_range_row(const std::uint8_t* pixels, int cols, int channels,
                  const ColourRange& range, std::uint8_t* mask) {
  for_channel_count(channels, [&](auto c) {
    in_range_row_of<decltype(c)::value>(pixels, cols, range, mask);
  });
}

void stain_threshold_row(const std::uint8_t* pixels, int cols, int channels,
                         Channel stain, int level, bool dark,
                         std::uint8_t* mask) {
  const StainTable& table = table_of(stain);
  for_channel_count(channels, [&](auto c) {
    constexpr int CHANNELS = decltype(c)::value;
    if (dark) {
      stain_threshold_row_of<CHANNELS, true>(pixels, cols, table, level, mask);
    } else {
      stain_threshold_row_of<CHANNELS, false>(pixels, cols, table, level, mask);
    }
  });
}

int value_at(const std::uint8_t* pixel, int channels, const PixelValue& value) {
  std::uint8_t one = 0;
  values_of_row(pixel, 1, channels, value, &one);
  return one;
}

bool in_range_at(const std::uint8_t* pixel, int channels,
                 const ColourRange& range) {
  return in_range(bgr_of(pixel, channels), range);
}

Hsv hsv_at(const std::uint8_t* pixel, int channels) {
  const Bgr c = bgr_of(pixel, channels);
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
