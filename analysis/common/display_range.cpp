#include "analysis/common/display_range.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace objcount {

namespace {

// Alpha is the second of two channels and the fourth of four.
bool is_alpha(int component, int channels) {
  return (channels == 2 && component == 1) || (channels == 4 && component == 3);
}

std::vector<std::uint8_t> stretch_table(const DisplayRange& range) {
  std::vector<std::uint8_t> table(65536, 0);
  const double scale = 256.0 / (range.brightest - range.darkest + 1);
  for (int v = range.darkest; v < 65536; ++v) {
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
  int darkest = 65535;
  int brightest = 0;
  for (int i = 0; i < picture.rows; ++i) {
    const auto* row = picture.ptr<std::uint16_t>(i);
    for (int k = 0; k < picture.cols * channels; ++k) {
      if (is_alpha(k % channels, channels)) continue;
      darkest = std::min<int>(darkest, row[k]);
      brightest = std::max<int>(brightest, row[k]);
    }
  }
  if (brightest < darkest) return {};
  return {darkest, brightest};
}

cv::Mat shown_picture(const cv::Mat& picture) {
  if (picture.depth() != CV_16U) return picture;
  const int channels = picture.channels();
  const std::vector<std::uint8_t> table =
      stretch_table(display_range_of(picture));
  cv::Mat shown(picture.size(), CV_8UC(channels));
  for (int i = 0; i < picture.rows; ++i) {
    const auto* row = picture.ptr<std::uint16_t>(i);
    std::uint8_t* out = shown.ptr<std::uint8_t>(i);
    for (int k = 0; k < picture.cols * channels; ++k) {
      out[k] = is_alpha(k % channels, channels)
                   ? static_cast<std::uint8_t>((row[k] + 128) / 257)
                   : table[row[k]];
    }
  }
  return shown;
}

}  // namespace objcount
