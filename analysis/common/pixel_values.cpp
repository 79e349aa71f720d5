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

// One stain: each component's share of its density, and the least density
// of each amount, so that a pixel's amount costs three lookups, two
// additions and a search of 256 values.
struct StainTable {
  std::array<std::array<double, 256>, 3> share;  // red, green, blue
  std::array<double, 256> least;                 // least[0] unused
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
  return table;
}

const StainTable& table_of(Channel stain) {
  static const std::array<StainTable, 3> tables = {
      stain_table(0), stain_table(1), stain_table(2)};
  return tables[static_cast<std::size_t>(stain) -
                static_cast<std::size_t>(Channel::hematoxylin)];
}

int stain_amount(const StainTable& table, const Bgr& c) {
  const double density = table.share[0][static_cast<std::size_t>(c.red)] +
                         table.share[1][static_cast<std::size_t>(c.green)] +
                         table.share[2][static_cast<std::size_t>(c.blue)];
  // The largest amount whose least density is reached, in eight halvings
  // (the steps add up to 255, so the search stays in the table).
  std::size_t amount = 0;
  for (std::size_t step = 128; step > 0; step /= 2) {
    if (table.least[amount + step] <= density) amount += step;
  }
  return static_cast<int>(amount);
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

cv::v_uint32 weighted(const cv::v_uint32& b, const cv::v_uint32& g,
                      const cv::v_uint32& r) {
  return (b * cv::vx_setall_u32(BLUE_TO_GREY) +
          g * cv::vx_setall_u32(GREEN_TO_GREY) +
          r * cv::vx_setall_u32(RED_TO_GREY) +
          cv::vx_setall_u32(1U << (GREY_SHIFT - 1))) >>
         GREY_SHIFT;
}

cv::v_uint16 weighted(const cv::v_uint16& b, const cv::v_uint16& g,
                      const cv::v_uint16& r) {
  cv::v_uint32 b0, b1, g0, g1, r0, r1;
  cv::v_expand(b, b0, b1);
  cv::v_expand(g, g0, g1);
  cv::v_expand(r, r0, r1);
  return cv::v_pack(weighted(b0, g0, r0), weighted(b1, g1, r1));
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
      cv::v_store(values + j,
                  cv::v_pack(weighted(b0, g0, r0), weighted(b1, g1, r1)));
    }
  }
  for (; j < cols; ++j) {
    values[j] = static_cast<std::uint8_t>(
        grey_of(bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS)));
  }
}

void component_row(const std::uint8_t* pixels, int cols, int channels,
                   int component, std::uint8_t* values) {
  for (int j = 0; j < cols; ++j) {
    values[j] = pixels[std::ptrdiff_t{channels} * j + component];
  }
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

template <int CHANNELS>
void in_range_row_of(const std::uint8_t* pixels, int cols,
                     const ColourRange& range, std::uint8_t* mask) {
  for (int j = 0; j < cols; ++j) {
    const Bgr c = bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS);
    mask[j] = in_range(c, range) ? 255 : 0;
  }
}

template <typename Run>
void by_channels(int channels, Run&& run) {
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
  if (component >= 0) {
    component_row(pixels, cols, channels, component, values);
    return;
  }
  const Channel channel = is_range(value) ? Channel::max : value.channel;
  by_channels(channels, [&](auto c) {
    computed_row<decltype(c)::value>(pixels, cols, channel, values);
  });
}

void in_range_row(const std::uint8_t* pixels, int cols, int channels,
                  const ColourRange& range, std::uint8_t* mask) {
  by_channels(channels, [&](auto c) {
    in_range_row_of<decltype(c)::value>(pixels, cols, range, mask);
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
