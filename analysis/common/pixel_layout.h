#pragma once
// How a picture's pixels lie in memory: 8-bit channels, blue, green, red
// (and alpha) for three or four, a grey level (and alpha) for one or two.
//
//   Bgr / bgr_of        the three components of one pixel
//   for_channel_count   a loop made for each number of channels

#include <cstdint>
#include <type_traits>

namespace objcount {

// The three components of a pixel, whatever its channels.
struct Bgr {
  int blue;
  int green;
  int red;
};

inline Bgr bgr_of(const std::uint8_t* pixel, int channels) {
  if (channels < 3) return {pixel[0], pixel[0], pixel[0]};
  return {pixel[0], pixel[1], pixel[2]};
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
