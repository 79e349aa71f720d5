#pragma once
// Test pictures built from red boxes on black.

#include <opencv2/core.hpp>

namespace objcount_test {

// A black three-channel picture.
inline cv::Mat black_picture(int rows, int cols) {
  return cv::Mat(rows, cols, CV_8UC3, cv::Scalar::all(0));
}

// Paints the rectangle in pure red, which counts as object.
inline void paint_object(cv::Mat& picture, cv::Rect box) {
  picture(box).setTo(cv::Scalar(0, 0, 255));
}

// Pictures of `count` separate 8 x 8 red squares (64 pixels each) in a grid.
inline cv::Mat grid_of_squares(int count) {
  constexpr int PER_ROW = 20;
  constexpr int STEP = 10;
  const int rows = (count + PER_ROW - 1) / PER_ROW;
  cv::Mat picture = black_picture(rows * STEP, PER_ROW * STEP);
  for (int s = 0; s < count; ++s) {
    paint_object(picture, {(s % PER_ROW) * STEP, (s / PER_ROW) * STEP, 8, 8});
  }
  return picture;
}

}  // namespace objcount_test
