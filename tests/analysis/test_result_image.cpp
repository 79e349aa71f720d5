#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/result/result_image.h"
#include "analysis_fixture.h"

namespace {

using objcount_test::analyse;
using objcount_test::black_picture;
using objcount_test::paint_object;

const cv::Vec3b RED(0, 0, 255);
const cv::Vec3b WHITE(255, 255, 255);
const cv::Vec3b BLACK(0, 0, 0);
const cv::Vec3b GREEN(0, 255, 0);

TEST(ResultImage, SampleWithoutRegionsIsAllBlack) {
  cv::Mat picture = black_picture(30, 41);
  paint_object(picture, {3, 3, 5, 5});  // 25 pixels: erased
  const auto a = analyse(picture);
  EXPECT_EQ(objcount_test::labels_drawn(a.FinalLabel_image), 0);
  cv::Mat grey;
  cv::cvtColor(a.Result_image, grey, cv::COLOR_BGR2GRAY);
  EXPECT_EQ(cv::countNonZero(grey), 0);
}

// The number of label 10 is drawn at its region's first pixel, and only
// the part before that pixel in scan order survives the painting after it.
TEST(ResultImage, NumberSurvivesOnlyBeforeItsRegionsFirstPixel) {
  cv::Mat picture = black_picture(60, 100);
  for (int s = 0; s < 9; ++s) paint_object(picture, {s * 11, 0, 8, 8});
  const cv::Point seed(20, 40);
  // Label 10: a wide box whose top row runs under the drawn "10".
  paint_object(picture, {seed.x, seed.y, 40, 10});
  const auto a = analyse(picture);
  ASSERT_EQ(a.result.region_count, 10);
  ASSERT_EQ(objcount_test::labels_drawn(a.FinalLabel_image), 10);

  cv::Mat drawn(picture.size(), CV_8UC1, cv::Scalar(0));
  cv::putText(drawn, "10", seed, cv::FONT_HERSHEY_COMPLEX_SMALL, 0.7,
              cv::Scalar(255), 1, cv::LINE_8);
  int red_seen = 0, painted_over = 0;
  for (int i = 0; i < drawn.rows; ++i) {
    for (int j = 0; j < drawn.cols; ++j) {
      if (drawn.at<uchar>(i, j) == 0) continue;
      const cv::Vec3b got = a.Result_image.at<cv::Vec3b>(i, j);
      if (objcount::comes_before_in_scan_order({j, i}, seed)) {
        EXPECT_EQ(got, RED) << "at row " << i << ", column " << j;
        ++red_seen;
      } else {
        const bool object = a.FinalLabel_image.at<uchar>(i, j) != 0;
        EXPECT_EQ(got, object ? WHITE : BLACK)
            << "at row " << i << ", column " << j;
        ++painted_over;
      }
    }
  }
  EXPECT_GT(red_seen, 10);
  EXPECT_GT(painted_over, 0);
  EXPECT_EQ(a.Result_image.at<cv::Vec3b>(seed), WHITE);
}

TEST(ResultImage, ThreeDigitNumbersAreDrawn) {
  cv::Mat picture = objcount_test::grid_of_squares(254);
  // Room above the grid, so that the last numbers have rows to land on.
  cv::vconcat(black_picture(20, picture.cols), picture, picture);
  const auto a = analyse(picture);
  // Painted again without the centroid marks, which land on some numbers.
  cv::Mat result(picture.size(), CV_8UC3);
  ASSERT_EQ(objcount::draw_result_image(a.FinalLabel_image, result), 254);
  // Label 254 sits at column 130 of the last grid row; its "254" reaches
  // further right than a two-digit number would.
  cv::Mat drawn(picture.size(), CV_8UC1, cv::Scalar(0));
  const cv::Point seed(130, 20 + 120);
  cv::putText(drawn, "254", seed, cv::FONT_HERSHEY_COMPLEX_SMALL, 0.7,
              cv::Scalar(255), 1, cv::LINE_8);
  int red = 0;
  for (int i = 0; i < seed.y; ++i) {
    for (int j = 0; j < drawn.cols; ++j) {
      if (drawn.at<uchar>(i, j) != 0) {
        EXPECT_EQ(result.at<cv::Vec3b>(i, j), RED);
        ++red;
      }
    }
  }
  EXPECT_GT(red, 10);
}

TEST(ResultImage, CentroidMarkCoversTheNumber) {
  // A short run on row 10 above a long run on row 11: the centroid lies on
  // the first row, just right of the first pixel, under the stem of "1".
  cv::Mat picture = black_picture(20, 80);
  const cv::Point seed(38, 10);
  paint_object(picture, {seed.x, seed.y, 11, 1});
  paint_object(picture, {4, 11, 76, 1});
  const auto a = analyse(picture);
  ASSERT_EQ(a.result.region_count, 1);
  const cv::Point centroid = a.result.Gravity[1];
  ASSERT_EQ(centroid, cv::Point(41, 10));

  cv::Mat drawn(picture.size(), CV_8UC1, cv::Scalar(0));
  cv::putText(drawn, "1", seed, cv::FONT_HERSHEY_COMPLEX_SMALL, 0.7,
              cv::Scalar(255), 1, cv::LINE_8);
  int covered = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const cv::Point p(centroid.x + dx, centroid.y + dy);
      EXPECT_EQ(a.Result_image.at<cv::Vec3b>(p), GREEN);
      if (drawn.at<uchar>(p) != 0 &&
          objcount::comes_before_in_scan_order(p, seed)) {
        ++covered;
      }
    }
  }
  EXPECT_GT(covered, 0) << "the mark should land on the drawn number";
}

}  // namespace

namespace {

// The strips' painting leaves a number only what lies before its first
// pixel by restoring what the number covers within these bounds.
TEST(ResultImage, EveryNumberLiesWithinItsBounds) {
  const cv::Point origin(60, 60);
  for (int k = 1; k <= 254; ++k) {
    SCOPED_TRACE(k);
    const std::string text = std::to_string(k);
    cv::Mat image = black_picture(120, 160);
    objcount::draw_label_number(image, text.c_str(), origin);
    cv::Mat outside(image.size(), CV_8UC1, cv::Scalar(255));
    outside(objcount::label_number_bounds(text.c_str(), origin)).setTo(0);
    cv::Mat drawn;
    cv::cvtColor(image, drawn, cv::COLOR_BGR2GRAY);
    ASSERT_GT(cv::countNonZero(drawn), 0);
    ASSERT_EQ(cv::countNonZero(drawn & outside), 0);
  }
}

}  // namespace
