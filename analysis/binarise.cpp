#include "analysis/binarise.h"

#include <cstddef>
#include <cstdint>

#include <opencv2/core/hal/intrin.hpp>

#include "analysis/image_conventions.h"

namespace objcount {

namespace {

// The label image's starting value for one red value.
std::uint8_t level_of(std::uint8_t red) {
  const auto threshold = static_cast<std::uint8_t>(RED_THRESHOLD);
  return is_object_red(red, threshold) ? UNLABELLED_OBJECT : BACKGROUND;
}

// Red values of lanes-many pixels at once.
template <int CHANNELS>
cv::v_uint8 load_red(const std::uint8_t* pixels) {
  cv::v_uint8 c[4];
  if constexpr (CHANNELS == 1) {
    c[0] = cv::vx_load(pixels);
  } else if constexpr (CHANNELS == 2) {
    cv::v_load_deinterleave(pixels, c[0], c[1]);
  } else if constexpr (CHANNELS == 3) {
    cv::v_load_deinterleave(pixels, c[0], c[1], c[2]);
  } else {
    cv::v_load_deinterleave(pixels, c[0], c[1], c[2], c[3]);
  }
  // Only the first CHANNELS entries of `c` were loaded; the index is 2 for three or four channels
  // and 0 for one or two, so it stays within them.
  return c[red_channel_for(CHANNELS)];
}

// One row, many pixels per step; the last few one at a time.
template <int CHANNELS>
void threshold_row(const std::uint8_t* orig, int cols, std::uint8_t* labels) {
  constexpr int LANES = cv::v_uint8::nlanes;
  // The comparison gives 255 where true and 0 where not, which are the
  // values of object and background.
  static_assert(UNLABELLED_OBJECT == 255 && BACKGROUND == 0);
  const cv::v_uint8 threshold = cv::vx_setall_u8(RED_THRESHOLD);
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    const cv::v_uint8 red =
        load_red<CHANNELS>(orig + std::ptrdiff_t{CHANNELS} * j);
    cv::v_store(labels + j, is_object_red(red, threshold));
  }
  for (; j < cols; ++j) {
    labels[j] = level_of(orig[CHANNELS * j + red_channel_for(CHANNELS)]);
  }
}

template <int CHANNELS>
void threshold_rows(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image) {
  for (int i = 0; i < Orig_image.rows; ++i) {
    threshold_row<CHANNELS>(Orig_image.ptr<std::uint8_t>(i), Orig_image.cols,
                            FinalLabel_image.ptr<std::uint8_t>(i));
  }
}

}  // namespace

void threshold_red_plane(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image) {
  switch (Orig_image.channels()) {
    case 1:
      threshold_rows<1>(Orig_image, FinalLabel_image);
      break;
    case 2:
      threshold_rows<2>(Orig_image, FinalLabel_image);
      break;
    case 3:
      threshold_rows<3>(Orig_image, FinalLabel_image);
      break;
    default:
      threshold_rows<4>(Orig_image, FinalLabel_image);
      break;
  }
}

}  // namespace objcount
