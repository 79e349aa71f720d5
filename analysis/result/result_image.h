#pragma once
// The result picture.
//
//   draw_result_image   kept regions white on black, numbers in red
//   draw_label_number   the text settings of a label number
//
// One scan paints the picture from the label image, many pixels per step,
// and stops at each region's first pixel to draw the region's number
// there; the painting that follows covers whatever part of the number lies
// after that pixel in scan order.

#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// Colour of the label numbers: red, in blue, green, red order.
constexpr int LABEL_NUMBER_COLOR_RED = 255;
const cv::Scalar LABEL_NUMBER_COLOR(0, 0, LABEL_NUMBER_COLOR_RED, 0);

// Paints Result_image (three channels, size of FinalLabel_image) white where
// a label lies and black elsewhere, drawing each label's number at the
// moment the scan reaches the region's first pixel. Returns the number of
// labels met.
int draw_result_image(const cv::Mat& FinalLabel_image, cv::Mat& Result_image);

// The same picture in two steps, so that the first can run on strips side
// by side: rows top .. bottom-1 painted white and black alone, then the
// number of each label at its region's first pixel (first_pixels[k - 1]
// for label k), leaving of each number only what lies before that pixel
// in scan order, as the one scan does.
void paint_result_rows(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                       int top, int bottom);
void draw_label_numbers(cv::Mat& Result_image,
                        const std::vector<cv::Point>& first_pixels);

// Every pixel a label number drawn at `origin` can touch lies in this
// rectangle.
cv::Rect label_number_bounds(const char* text, cv::Point origin);

// Draws `text` the way label numbers are drawn: Hershey complex small,
// 0.7 x 0.7, thickness 1, 8-connected lines, red, origin at the base line's
// left.
void draw_label_number(cv::Mat& image, const char* text, cv::Point origin);

}  // namespace objcount
