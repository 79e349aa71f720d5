#pragma once
// How a picture's pixels lie in memory: 8- or 16-bit channels, blue,
// green, red (and alpha) for three or four, a grey level (and alpha) for
// one or two.
//
//   Bgr / bgr_of        the three components of one pixel
//   load_lanes          the components of lanes-many pixels at once
//   for_channel_count   a loop made for each number of channels

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <opencv2/core/hal/intrin.hpp>

namespace objcount {

// The three components of a pixel, whatever its channels.
struct Bgr {
  int blue;
  int green;
  int red;
};

template <typename Component>
Bgr bgr_of(const Component* pixel, int channels) {
  if (channels < 3) return {pixel[0], pixel[0], pixel[0]};
  return {pixel[0], pixel[1], pixel[2]};
}

// The components of the lanes-many pixels from `pixels` on, apart:
// c[0] .. c[CHANNELS - 1]; 8-bit components in v_uint8 lanes, 16-bit ones
// in v_uint16.
template <int CHANNELS, typename Component, typename Lanes>
void load_lanes(const Component* pixels, Lanes (&c)[4]) {
  if constexpr (CHANNELS == 1) {
    c[0] = cv::vx_load(pixels);
  } else if constexpr (CHANNELS == 2) {
    cv::v_load_deinterleave(pixels, c[0], c[1]);
  } else if constexpr (CHANNELS == 3) {
    cv::v_load_deinterleave(pixels, c[0], c[1], c[2]);
  } else {
    cv::v_load_deinterleave(pixels, c[0], c[1], c[2], c[3]);
  }
}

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

}  // namespace objcount
