#include "analysis/binarise.h"

#include <cstdint>

#include <opencv2/core.hpp>

namespace objcount {

int red_channel_of(const cv::Mat& Orig_image) {
  return Orig_image.channels() >= 3 ? 2 : 0;
}

void binarise_red_plane(const cv::Mat& Orig_image, cv::Mat& R_image,
                        cv::Mat& Binary_image, cv::Mat& FinalLabel_image,
                        cv::Mat& Center_Cal_image) {
  cv::extractChannel(Orig_image, R_image, red_channel_of(Orig_image));
  for (int i = 0; i < R_image.rows; ++i) {
    const std::uint8_t* red = R_image.ptr<std::uint8_t>(i);
    std::uint8_t* binary = Binary_image.ptr<std::uint8_t>(i);
    std::uint8_t* labels = FinalLabel_image.ptr<std::uint8_t>(i);
    // The label image starts as a copy of the binary one; writing both in
    // the threshold pass saves a pass of copying.
    for (int j = 0; j < R_image.cols; ++j) {
      const std::uint8_t level = red[j] < RED_THRESHOLD ? 0 : 255;
      binary[j] = level;
      labels[j] = level;
    }
  }
  Center_Cal_image.setTo(0);
}

}  // namespace objcount
