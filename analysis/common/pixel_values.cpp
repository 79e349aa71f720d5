/*
 * Reduces rows of interleaved pixels to one value a pixel. values_of_row first asks component_read
 * whether the value is stored in the pixel as it is; if so the component is copied out, and if not
 * it is computed as a grey, a largest component or a stain amount. for_channel_count picks the
 * loop built for the picture's channel count. Rows of 8 bits mostly go in vector blocks with a
 * one-by-one tail, those of 16 bits one pixel at a time. value_at runs the same code on a row of
 * one pixel, so a readout agrees with the row.
 */
#include "analysis/common/pixel_values.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <opencv2/core/hal/intrin.hpp>

#include "analysis/common/pixel_layout.h"
#include "analysis/common/stain_amounts.h"

namespace objcount {

namespace {

struct Named {
  Channel channel;
  const char* name;
};

// Searched in both directions, so a channel without an entry here can't be chosen by name and
// channel_name gives an empty string for it.
constexpr Named CHANNEL_NAMES[] = {
    {Channel::red, "red"},     {Channel::green, "green"},
    {Channel::blue, "blue"},   {Channel::grey, "grey"},
    {Channel::max, "max"},     {Channel::hematoxylin, "hematoxylin"},
    {Channel::eosin, "eosin"}, {Channel::dab, "dab"},
};

// The library's fixed-point BGR to grey: 0.114, 0.587 and 0.299 in 15
// bits, adding up to 1, rounded (found equal to cvtColor for every 8-bit
// colour, and for 16-bit ones too, whose sums still fit 32 bits).
constexpr int GREY_SHIFT = 15;
// The three weights sum to 32768, so a pixel with equal components keeps its value exactly. Each
// also fits a signed 16-bit lane, which weighted relies on.
constexpr int BLUE_TO_GREY = 3735;
constexpr int GREEN_TO_GREY = 19235;
constexpr int RED_TO_GREY = 9798;

// Adding half of 2^15 before the shift rounds to nearest. Pure red 255 gives 2498490 + 16384 =
// 2514874, and shifted by 15 that is 76.
int grey_of(const Bgr& c) {
  const auto weighted_sum =
      static_cast<std::uint32_t>(c.blue) * BLUE_TO_GREY +
      static_cast<std::uint32_t>(c.green) * GREEN_TO_GREY +
      static_cast<std::uint32_t>(c.red) * RED_TO_GREY +
      (1U << (GREY_SHIFT - 1));
  return static_cast<int>(weighted_sum >> GREY_SHIFT);
}

template <int CHANNELS>
void max_row(const std::uint8_t* pixels, int cols, std::uint8_t* values) {
  constexpr int LANES = cv::v_uint8::nlanes;
  int j = 0;
  if constexpr (CHANNELS >= 3) {
    // Only whole blocks are loaded, so nothing past the row is read: with 16 lanes and 37 columns,
    // blocks start at 0 and 16, and the loop below does 32 to 36. A fourth channel is loaded but
    // left out of the maximum.
    for (; j + LANES <= cols; j += LANES) {
      cv::v_uint8 c[4];
      load_lanes<CHANNELS>(pixels + std::ptrdiff_t{CHANNELS} * j, c);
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
  // Built once, on first use. The weights alternate in the order v_zip lays out the components, so
  // each 32-bit lane of v_dotprod is one pixel's blue and green share.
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
      // Multiplied by the 1 zipped in beside red, this adds the same rounding half as grey_of:
      // 16384, which still fits a short.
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
  // Low holds the first half of the pixels and high the second, so packing them in this order
  // restores the row's order. The greys are at most 255, so the saturation changes nothing.
  return cv::v_pack(low, high);
}

template <int CHANNELS>
void grey_row(const std::uint8_t* pixels, int cols, std::uint8_t* values) {
  constexpr int LANES = cv::v_uint8::nlanes;
  int j = 0;
  if constexpr (CHANNELS >= 3) {
    for (; j + LANES <= cols; j += LANES) {
      cv::v_uint8 c[4];
      load_lanes<CHANNELS>(pixels + std::ptrdiff_t{CHANNELS} * j, c);
      cv::v_uint16 b0, b1, g0, g1, r0, r1;
      cv::v_expand(c[0], b0, b1);
      cv::v_expand(c[1], g0, g1);
      cv::v_expand(c[2], r0, r1);
      // Widened 8-bit components are at most 255, so reading them as signed leaves them unchanged,
      // and v_dotprod needs signed lanes.
      auto s16 = [](const cv::v_uint16& v) {
        return cv::v_reinterpret_as_s16(v);
      };
      cv::v_store(values + j,
                  cv::v_pack_u(weighted(s16(b0), s16(g0), s16(r0)),
                               weighted(s16(b1), s16(g1), s16(r1))));
    }
  }
  // The tail uses the same weights and rounding as the blocks, so a pixel's grey doesn't depend on
  // its column or on the vector width.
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
  // With one or two channels the only colour component is the first, whatever was asked for; index
  // 1 would be alpha.
  const int at = CHANNELS < 3 ? 0 : component;
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    cv::v_uint8 c[4];
    load_lanes<CHANNELS>(pixels + std::ptrdiff_t{CHANNELS} * j, c);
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
  // Whatever isn't grey or max is taken as a stain, and stain_of turns a non-stain into
  // hematoxylin. Plain components must therefore have been sent to component_row beforehand.
  stain_amount_row(pixels, cols, CHANNELS, stain_of(channel), values);
}

// A 16-bit row, one pixel at a time: such pictures are rare, and most of
// a run's time is in reading them.
template <int CHANNELS>
void wide_row(const std::uint16_t* pixels, int cols, int component,
              Channel channel, std::uint16_t* values) {
  // The copy has to be tried first: the loop at the end treats every channel other than grey as
  // the maximum, so red, green or blue must not get that far.
  if (component >= 0) {
    const int at = CHANNELS < 3 ? 0 : component;
    for (int j = 0; j < cols; ++j) {
      values[j] = pixels[std::ptrdiff_t{CHANNELS} * j + at];
    }
    return;
  }
  if (is_stain(channel)) {
    wide_stain_amount_row(pixels, cols, CHANNELS, stain_of(channel), values);
    return;
  }
  for (int j = 0; j < cols; ++j) {
    const Bgr c = bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS);
    values[j] = static_cast<std::uint16_t>(
        channel == Channel::grey ? grey_of(c)
                                 : std::max({c.blue, c.green, c.red}));
  }
}

}  // namespace

// The match is exact and case-sensitive, and an unknown name gives nullopt. The name must not be
// null, as strcmp reads it.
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

// The range is tested first because the channel is ignored under one. Pixels are stored blue,
// green, red, so red is component 2. A picture of one or two channels has its first component as
// grey, maximum and any single colour alike, while a stain still has to be computed.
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
  // Under a range the channel field may hold anything, such as its default red, so it is replaced
  // by the maximum, which is the brightness.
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

void values_of_row(const std::uint16_t* pixels, int cols, int channels,
                   const PixelValue& value, std::uint16_t* values) {
  const int component = component_read(value, channels);
  const Channel channel = is_range(value) ? Channel::max : value.channel;
  for_channel_count(channels, [&](auto c) {
    wide_row<decltype(c)::value>(pixels, cols, component, channel, values);
  });
}

// Meaningful only where is_stain holds, since every other channel also ends up as hematoxylin.
Stain stain_of(Channel channel) {
  switch (channel) {
    case Channel::eosin:
      return Stain::eosin;
    case Channel::dab:
      return Stain::dab;
    default:
      return Stain::hematoxylin;
  }
}

int value_at(const std::uint8_t* pixel, int channels, const PixelValue& value) {
  std::uint8_t one = 0;
  // One column is fewer than a vector block, so only the one-by-one loops run and just this pixel
  // is read.
  values_of_row(pixel, 1, channels, value, &one);
  return one;
}

int value_at(const std::uint16_t* pixel, int channels,
             const PixelValue& value) {
  std::uint16_t one = 0;
  values_of_row(pixel, 1, channels, value, &one);
  return one;
}

// Any depth other than CV_16U counts as 8 bits.
int most_value_of(const cv::Mat& picture) {
  return picture.depth() == CV_16U ? 65535 : 255;
}

}  // namespace objcount
