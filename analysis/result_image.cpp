#include "analysis/result_image.h"

#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "analysis/image_conventions.h"

namespace objcount {

namespace {

const cv::Vec3b WHITE(255, 255, 255);
const cv::Vec3b BLACK(0, 0, 0);

}  // namespace

void draw_label_number(cv::Mat& image, const char* text, cv::Point origin,
                       const cv::Scalar& color) {
  constexpr double SCALE = 0.7;
  constexpr int THICKNESS = 1;
  cv::putText(image, text, origin, cv::FONT_HERSHEY_COMPLEX_SMALL, SCALE, color,
              THICKNESS, cv::LINE_8);
}

void draw_result_image(const cv::Mat& FinalLabel_image, const cv::Scalar& color,
                       cv::Mat& Result_image, std::uint8_t& number) {
  number = FIRST_LABEL;
  char text[10];
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    const std::uint8_t* labels = FinalLabel_image.ptr<std::uint8_t>(i);
    cv::Vec3b* result = Result_image.ptr<cv::Vec3b>(i);
    for (int j = 0; j < FinalLabel_image.cols; ++j) {
      const std::uint8_t v = labels[j];
      if (v == BACKGROUND) {
        result[j] = BLACK;
        continue;
      }
      // Labels come in scan order, so the first pixel of each label is met
      // in turn and its number is drawn exactly once.
      if (v == number) {
        std::snprintf(text, sizeof text, "%d", number);
        draw_label_number(Result_image, text, cv::Point(j, i), color);
        ++number;
      }
      result[j] = WHITE;
    }
  }
}

}  // namespace objcount
