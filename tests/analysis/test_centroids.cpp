#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis_fixture.h"
#include "literal_method.h"

namespace {

using objcount_test::analyse;
using objcount_test::black_picture;
using objcount_test::paint_object;

const cv::Vec3b GREEN(0, 255, 0);

struct CentroidCase {
  const char* name;
  std::vector<cv::Rect> boxes;
  cv::Point expected;
};

const CentroidCase CENTROID_CASES[] = {
    {"51 pixels on row 5, columns 10 to 60", {{10, 5, 51, 1}}, {35, 5}},
    // Column 36 for rows 0..89 and column 35 for rows 80..89: mean column
    // 35.9, mean row 48.5; both fractions are dropped.
    {"mean column 35.9", {{36, 0, 1, 90}, {35, 80, 1, 10}}, {35, 48}},
};

TEST(Centroids, AreTheTruncatedMeanColumnAndRow) {
  for (const CentroidCase& c : CENTROID_CASES) {
    SCOPED_TRACE(c.name);
    cv::Mat picture = black_picture(100, 70);
    for (const cv::Rect& box : c.boxes) paint_object(picture, box);
    const auto a = analyse(picture);
    ASSERT_EQ(a.result.region_count, 1);
    EXPECT_EQ(a.result.Gravity[1], c.expected);
    EXPECT_EQ(a.Result_image.at<cv::Vec3b>(c.expected), GREEN);
  }
}

TEST(Centroids, RingCentroidLiesInItsHoleAndIsMarked) {
  cv::Mat picture = black_picture(101, 101);
  cv::circle(picture, {50, 50}, 30, cv::Scalar(0, 0, 255), 6, cv::LINE_8);
  const auto a = analyse(picture);
  ASSERT_EQ(a.result.region_count, 1);
  const cv::Point centroid = a.result.Gravity[1];
  EXPECT_LE(std::abs(centroid.x - 50), 1);
  EXPECT_LE(std::abs(centroid.y - 50), 1);
  EXPECT_EQ(a.FinalLabel_image.at<uchar>(centroid), 0);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      EXPECT_EQ(a.Result_image.at<cv::Vec3b>(centroid.y + dy, centroid.x + dx),
                GREEN);
    }
  }
}

// Regions hugging the border: the part of the mark inside the picture is
// drawn and nothing is written outside it.
TEST(Centroids, MarksAtTheBorderAreClipped) {
  const struct {
    cv::Rect box;
    cv::Point centroid;
  } cases[] = {
      {{0, 0, 60, 1}, {29, 0}},    // top row
      {{0, 0, 1, 60}, {0, 29}},    // left column
      {{9, 59, 60, 1}, {38, 59}},  // bottom row
      {{69, 0, 1, 60}, {69, 29}},  // right column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    cv::Mat picture = black_picture(60, 70);
    paint_object(picture, c.box);
    const auto a = analyse(picture);
    ASSERT_EQ(a.result.Gravity[1], c.centroid);
    int green = 0;
    for (int i = 0; i < picture.rows; ++i) {
      for (int j = 0; j < picture.cols; ++j) {
        green += a.Result_image.at<cv::Vec3b>(i, j) == GREEN;
      }
    }
    EXPECT_EQ(green, 6);
  }
}

// Label images with scattered pixels, boxes and discs of up to 254 labels,
// some of them in several pieces, measured against the moments of each
// label's own mask.
TEST(Centroids, EqualTheMomentsOfEachLabelsMask) {
  cv::RNG rng(2024);
  for (int trial = 0; trial < 40; ++trial) {
    const cv::Size size(rng.uniform(1, 1200), rng.uniform(1, 900));
    const int labels_in_use = rng.uniform(1, 255);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << size << ", "
                                    << labels_in_use << " labels");
    cv::Mat labels(size, CV_8UC1, cv::Scalar(0));
    for (int k = 1; k <= labels_in_use; ++k) {
      const cv::Point at(rng.uniform(0, size.width),
                         rng.uniform(0, size.height));
      labels.at<uchar>(at) = static_cast<uchar>(k);
      if (rng.uniform(0, 2)) {
        cv::circle(labels, at, rng.uniform(0, 80), cv::Scalar(k), cv::FILLED);
      } else {
        cv::rectangle(labels, {at, cv::Size(rng.uniform(1, 300), 3)},
                      cv::Scalar(k), cv::FILLED);
      }
      for (int s = 0; s < 30; ++s) {
        labels.at<uchar>(rng.uniform(0, size.height),
                         rng.uniform(0, size.width)) = static_cast<uchar>(k);
      }
    }
    // Later labels may have covered an earlier one completely: those still
    // present are numbered 1 up again, in order, as a label image has them.
    cv::Mat renumber(1, 256, CV_8UC1, cv::Scalar(0));
    int present = 0;
    for (int k = 1; k <= labels_in_use; ++k) {
      if (cv::countNonZero(labels == k) > 0) {
        renumber.at<uchar>(k) = static_cast<uchar>(++present);
      }
    }
    cv::LUT(labels, renumber, labels);
    objcount::GravityTable measured{}, expected{};
    objcount::measure_centroids(labels, present, measured);
    objcount_test::literal_centroids(
        labels, static_cast<std::uint8_t>(present + 1), expected);
    for (int k = 1; k <= present; ++k) {
      ASSERT_EQ(measured[k], expected[k]) << k;
    }
  }
}

}  // namespace
