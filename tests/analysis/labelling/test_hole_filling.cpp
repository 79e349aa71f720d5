// Holes filled strip by strip, held to the library's own flood of the
// background from a frame around the picture: on random pictures, and on
// a spiral whose one path of background to the border winds through every
// strip many times, in any number of strips.
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/labelling/hole_filling.h"

namespace {

// 255 for object and hole, 0 for background that reaches the border.
cv::Mat library_filled(const cv::Mat& grey) {
  cv::Mat framed(grey.rows + 2, grey.cols + 2, CV_8UC1, cv::Scalar(0));
  cv::Mat inside = framed(cv::Rect(1, 1, grey.cols, grey.rows));
  cv::threshold(grey, inside, 39, 255, cv::THRESH_BINARY);
  cv::floodFill(framed, cv::Point(0, 0), cv::Scalar(128), nullptr, cv::Scalar(),
                cv::Scalar(), 8);
  return inside != 128;
}

// Rings of object around the middle, each with a gap on alternate
// sides, and a hole at the centre.
cv::Mat spiral(int side) {
  cv::Mat grey(side, side, CV_8UC1, cv::Scalar(0));
  for (int ring = 2; ring < side / 2 - 2; ring += 4) {
    cv::rectangle(grey, cv::Rect(ring, ring, side - 2 * ring, side - 2 * ring),
                  cv::Scalar(200), 2);
    const int gap = ring % 8 == 2 ? ring : side - ring - 2;
    grey(cv::Rect(gap, side / 2, 2, 2)).setTo(0);
  }
  cv::circle(grey, {side / 2, side / 2}, 1, cv::Scalar(200), 1);
  return grey;
}

TEST(HoleFilling, IsTheLibrarysFloodFromTheBorderInAnyStrips) {
  cv::RNG rng(5656);
  std::vector<cv::Mat> pictures = {spiral(120), spiral(61)};
  for (int trial = 0; trial < 40; ++trial) {
    cv::Mat grey(rng.uniform(1, 120), rng.uniform(1, 120), CV_8UC1);
    rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    // Blobs of object with background inside them.
    for (int c = 0; c < rng.uniform(0, 20); ++c) {
      cv::circle(grey, {rng.uniform(0, grey.cols), rng.uniform(0, grey.rows)},
                 rng.uniform(2, 20), cv::Scalar(220), rng.uniform(1, 4));
    }
    pictures.push_back(grey);
  }
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    const cv::Mat& grey = pictures[p];
    const cv::Mat expected = library_filled(grey);
    for (const int strips : {1, 2, 3, 8, grey.rows}) {
      cv::Mat mask(grey.size(), CV_8UC1);
      objcount::threshold_filled(grey, mask, strips, objcount::ObjectLevel{});
      ASSERT_EQ(cv::countNonZero(mask != expected), 0)
          << "picture " << p << ", " << strips << " strips";
    }
  }
}

}  // namespace
