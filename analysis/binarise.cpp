#include "analysis/binarise.h"

#include <opencv2/core.hpp>

namespace objcount {

int red_channel_of(const cv::Mat& Orig_image) {
  return Orig_image.channels() >= 3 ? 2 : 0;
}

void binarise_red_plane(const cv::Mat& Orig_image, cv::Mat& R_image,
                        cv::Mat& Binary_image, cv::Mat& FinalLabel_image,
                        cv::Mat& Center_Cal_image) {
  cv::extractChannel(Orig_image, R_image, red_channel_of(Orig_image));
  cv::compare(R_image, RED_THRESHOLD, Binary_image, cv::CMP_GE);
  Binary_image.copyTo(FinalLabel_image);
  Center_Cal_image.setTo(0);
}

}  // namespace objcount
