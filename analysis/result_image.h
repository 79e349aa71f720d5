#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace objcount {

// Colour of the label numbers: red, in blue, green, red order.
const cv::Scalar LABEL_NUMBER_COLOR(0, 0, 255, 0);

// Paints Result_image (three channels, size of FinalLabel_image) white where
// a label lies and black elsewhere, drawing each label's number in `color`
// at the moment the scan reaches the region's first pixel. The painting
// that follows covers whatever part of a number lies after that pixel in
// scan order. On return `number` is one more than the number of labels met.
void draw_result_image(const cv::Mat& FinalLabel_image, const cv::Scalar& color,
                       cv::Mat& Result_image, std::uint8_t& number);

// Draws `text` the way label numbers are drawn: Hershey complex small,
// 0.7 x 0.7, thickness 1, 8-connected lines, origin at the base line's left.
void draw_label_number(cv::Mat& image, const char* text, cv::Point origin,
                       const cv::Scalar& color);

}  // namespace objcount
