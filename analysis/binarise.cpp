#include "analysis/binarise.h"

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

namespace objcount {

namespace {

// Red values of lanes-many pixels at once, from the channel
// red_channel_for names.
template <int CHANNELS>
cv::v_uint8 load_red(const std::uint8_t* pixels) {
  cv::v_uint8 c0, c1, c2, c3;
  if constexpr (CHANNELS == 1) {
    return cv::vx_load(pixels);
  } else if constexpr (CHANNELS == 2) {
    cv::v_load_deinterleave(pixels, c0, c1);
    return c0;
  } else if constexpr (CHANNELS == 3) {
    cv::v_load_deinterleave(pixels, c0, c1, c2);
    return c2;
  } else {
    cv::v_load_deinterleave(pixels, c0, c1, c2, c3);
    return c2;
  }
}

// One pass per row: the red plane, the thresholded plane and the label
// image's starting copy of it, written together, many pixels per step.
template <int CHANNELS>
void threshold_row(const std::uint8_t* orig, int cols, std::uint8_t* red,
                   std::uint8_t* binary, std::uint8_t* labels) {
  constexpr int RED = red_channel_for(CHANNELS);
  constexpr int LANES = cv::v_uint8::nlanes;
  const cv::v_uint8 threshold = cv::vx_setall_u8(RED_THRESHOLD);
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    const cv::v_uint8 r =
        load_red<CHANNELS>(orig + std::ptrdiff_t{CHANNELS} * j);
    const cv::v_uint8 level = r >= threshold;  // 255 where true, else 0
    cv::v_store(red + j, r);
    cv::v_store(binary + j, level);
    cv::v_store(labels + j, level);
  }
  for (; j < cols; ++j) {
    const std::uint8_t r = orig[CHANNELS * j + RED];
    const std::uint8_t level = r < RED_THRESHOLD ? 0 : 255;
    red[j] = r;
    binary[j] = level;
    labels[j] = level;
  }
}

template <int CHANNELS>
void threshold_rows(const cv::Mat& Orig_image, cv::Mat& R_image,
                    cv::Mat& Binary_image, cv::Mat& FinalLabel_image) {
  for (int i = 0; i < Orig_image.rows; ++i) {
    threshold_row<CHANNELS>(Orig_image.ptr<std::uint8_t>(i), Orig_image.cols,
                            R_image.ptr<std::uint8_t>(i),
                            Binary_image.ptr<std::uint8_t>(i),
                            FinalLabel_image.ptr<std::uint8_t>(i));
  }
}

}  // namespace

int red_channel_of(const cv::Mat& Orig_image) {
  return red_channel_for(Orig_image.channels());
}

void binarise_red_plane(const cv::Mat& Orig_image, cv::Mat& R_image,
                        cv::Mat& Binary_image, cv::Mat& FinalLabel_image,
                        cv::Mat& Center_Cal_image) {
  switch (Orig_image.channels()) {
    case 1:
      threshold_rows<1>(Orig_image, R_image, Binary_image, FinalLabel_image);
      break;
    case 2:
      threshold_rows<2>(Orig_image, R_image, Binary_image, FinalLabel_image);
      break;
    case 3:
      threshold_rows<3>(Orig_image, R_image, Binary_image, FinalLabel_image);
      break;
    default:
      threshold_rows<4>(Orig_image, R_image, Binary_image, FinalLabel_image);
      break;
  }
  Center_Cal_image.setTo(0);
}

}  // namespace objcount
