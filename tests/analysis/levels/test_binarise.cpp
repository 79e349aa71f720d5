#include <gtest/gtest.h>

#include "analysis/levels/binarise.h"

namespace {

struct PixelCase {
  cv::Vec3b bgr;
  std::uint8_t expected;
};

// Red alone decides; the comparison is "at least 40".
const PixelCase PIXEL_CASES[] = {
    {{0, 0, 39}, 0},    {{0, 0, 40}, 255},      {{255, 255, 39}, 0},
    {{0, 0, 255}, 255}, {{255, 255, 255}, 255}, {{255, 0, 0}, 0},
    {{0, 255, 0}, 0},   {{0, 0, 0}, 0},         {{17, 200, 41}, 255},
};

// A label image filled with junk, to show that every pixel is written.
cv::Mat label_image_for(cv::Size size) {
  return cv::Mat(size, CV_8UC1, cv::Scalar(7));
}

TEST(Binarise, RedAloneDecidesOnAnOddWidthRow) {
  const int width = static_cast<int>(std::size(PIXEL_CASES));
  cv::Mat orig(2, width, CV_8UC3);
  for (int j = 0; j < width; ++j) {
    orig.at<cv::Vec3b>(0, j) = PIXEL_CASES[j].bgr;
    orig.at<cv::Vec3b>(1, width - 1 - j) = PIXEL_CASES[j].bgr;
  }
  cv::Mat labels = label_image_for(orig.size());
  objcount::threshold_picture(orig, labels);
  for (int j = 0; j < width; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(labels.at<std::uint8_t>(0, j), PIXEL_CASES[j].expected);
    EXPECT_EQ(labels.at<std::uint8_t>(1, width - 1 - j),
              PIXEL_CASES[j].expected);
  }
}

// Wide enough for many pixels per step and an odd remainder.
TEST(Binarise, GreyLevelStandsInForRedAndFourChannelsUseChannelTwo) {
  constexpr int REPEATS = 37;
  cv::Mat grey = (cv::Mat_<std::uint8_t>(1, 3) << 39, 40, 200);
  cv::Mat grey_alpha(1, 3, CV_8UC2);
  grey_alpha.at<cv::Vec2b>(0, 0) = {39, 255};
  grey_alpha.at<cv::Vec2b>(0, 1) = {40, 0};
  grey_alpha.at<cv::Vec2b>(0, 2) = {200, 0};
  cv::Mat bgra(1, 3, CV_8UC4);
  bgra.at<cv::Vec4b>(0, 0) = {255, 255, 39, 255};
  bgra.at<cv::Vec4b>(0, 1) = {0, 0, 40, 0};
  bgra.at<cv::Vec4b>(0, 2) = {0, 0, 200, 0};
  const cv::Mat expected = cv::repeat(
      cv::Mat((cv::Mat_<std::uint8_t>(1, 3) << 0, 255, 255)), 1, REPEATS);
  for (const cv::Mat& pattern : {grey, grey_alpha, bgra}) {
    SCOPED_TRACE(pattern.channels());
    const cv::Mat orig = cv::repeat(pattern, 1, REPEATS);
    cv::Mat labels = label_image_for(orig.size());
    objcount::threshold_picture(orig, labels);
    EXPECT_EQ(cv::countNonZero(labels != expected), 0);
  }
}

}  // namespace
