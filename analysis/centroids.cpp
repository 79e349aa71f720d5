#include "analysis/centroids.h"

#include <opencv2/imgproc.hpp>

namespace objcount {

namespace {

const cv::Vec3b GREEN(0, 255, 0);
constexpr std::uint8_t MASK_ON = 255;

void copy_label_into_mask(const cv::Mat& FinalLabel_image, std::uint8_t k,
                          cv::Mat& Center_Cal_image) {
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    const std::uint8_t* labels = FinalLabel_image.ptr<std::uint8_t>(i);
    std::uint8_t* mask = Center_Cal_image.ptr<std::uint8_t>(i);
    for (int j = 0; j < FinalLabel_image.cols; ++j) {
      if (labels[j] == k) mask[j] = MASK_ON;
    }
  }
}

}  // namespace

void measure_centroids(const cv::Mat& FinalLabel_image,
                       cv::Mat& Center_Cal_image, std::uint8_t label,
                       GravityTable& Gravity) {
  for (int k = FIRST_LABEL; k < label; ++k) {
    copy_label_into_mask(FinalLabel_image, static_cast<std::uint8_t>(k),
                         Center_Cal_image);
    const cv::Moments moments = cv::moments(Center_Cal_image, false);
    // The conversion truncates toward zero: the fraction is dropped.
    Gravity[k].x = static_cast<int>(moments.m10 / moments.m00);
    Gravity[k].y = static_cast<int>(moments.m01 / moments.m00);
    Center_Cal_image.setTo(0);
  }
}

void draw_centroid_marks(cv::Mat& Result_image, const GravityTable& Gravity,
                         std::uint8_t label) {
  const cv::Rect inside(0, 0, Result_image.cols, Result_image.rows);
  for (int k = FIRST_LABEL; k < label; ++k) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const cv::Point p(Gravity[k].x + dx, Gravity[k].y + dy);
        if (inside.contains(p)) Result_image.at<cv::Vec3b>(p) = GREEN;
      }
    }
  }
}

}  // namespace objcount
