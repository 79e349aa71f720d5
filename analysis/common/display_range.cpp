/*
 * Shows 16-bit pictures in 8 bits by finding the range of the colour components, tabulating the
 * shown value for each possible stored one, then looking components up row by row in parallel. The
 * table is complete before the loop starts and each strip writes only its own rows, so no lock is
 * needed.
 */
#include "analysis/common/display_range.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace objcount {

namespace {

// Alpha is the second of two channels and the fourth of four.
int colours_of(int channels) { return channels >= 3 ? 3 : 1; }

std::vector<std::uint8_t> stretch_table(const DisplayRange& range) {
  std::vector<std::uint8_t> table(65536, 0);
  const double scale = 256.0 / (range.brightest - range.darkest + 1);
  for (int v = range.darkest; v < 65536; ++v) {
    // For a range of 0 to 4095 the scale is 1/16, and 4095 gives floor(255.9375 + 0.5) = 256,
    // hence the cap at 255.
    const int shown =
        static_cast<int>(std::floor((v - range.darkest) * scale + 0.5));
    table[static_cast<std::size_t>(v)] =
        static_cast<std::uint8_t>(std::min(255, shown));
  }
  return table;
}

}  // namespace

DisplayRange display_range_of(const cv::Mat& picture) {
  const int channels = picture.channels();
  const int colours = colours_of(channels);
  if (picture.empty()) return {};
  double darkest = 0;
  double brightest = 0;
  // Without alpha the components can be searched as one channel; otherwise the loop below skips
  // alpha, whose opaque 65535 would pass for the brightest colour.
  if (channels == colours) {
    cv::minMaxIdx(picture.reshape(1), &darkest, &brightest);
    return {static_cast<int>(darkest), static_cast<int>(brightest)};
  }
  int least = 65535;
  int most = 0;
  for (int i = 0; i < picture.rows; ++i) {
    const auto* pixel = picture.ptr<std::uint16_t>(i);
    for (int j = 0; j < picture.cols; ++j, pixel += channels) {
      for (int c = 0; c < colours; ++c) {
        least = std::min<int>(least, pixel[c]);
        most = std::max<int>(most, pixel[c]);
      }
    }
  }
  return {least, most};
}

cv::Mat shown_picture(const cv::Mat& picture) {
  // The returned header shares its pixels with the input.
  if (picture.depth() != CV_16U) return picture;
  const int channels = picture.channels();
  const int colours = colours_of(channels);
  const std::vector<std::uint8_t> table =
      stretch_table(display_range_of(picture));
  cv::Mat shown(picture.size(), CV_8UC(channels));
  cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range& rows) {
    for (int i = rows.start; i < rows.end; ++i) {
      const auto* in = picture.ptr<std::uint16_t>(i);
      std::uint8_t* out = shown.ptr<std::uint8_t>(i);
      for (int j = 0; j < picture.cols; ++j, in += channels, out += channels) {
        for (int c = 0; c < colours; ++c) out[c] = table[in[c]];
        if (channels > colours) {
          // Adding 128, half of 257 rounded down, rounds to nearest: 65535 gives 255.
          out[colours] = static_cast<std::uint8_t>((in[colours] + 128) / 257);
        }
      }
    }
  });
  return shown;
}

}  // namespace objcount
