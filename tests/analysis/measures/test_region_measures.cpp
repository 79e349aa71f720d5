/*
 * Holds the traced outline length and the per-region measures against figures worked out by hand
 * or by the library, on small label images drawn in each test. The outline tests paint a shape,
 * find the label's first pixel in scan order and trace from there, checking first the closeness to
 * true perimeters and then the exact weighted sum. The measure tests run the same picture with
 * several strip counts and expect the same answers, label k being found at index k - 1.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/measures/outline_length.h"
#include "analysis/measures/region_measures.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The pixels whose centres lie within r of (cx, cy), labelled `label`, in
// a label image of `depth`.
cv::Mat disc_labels(double cx, double cy, double r, int depth, int label = 1) {
  // The side comes from cx alone and serves for the rows too, so cy must not lie far beyond cx or
  // the disc is cut off below. With cx 30.3 and r 17 it is 48 + 3 = 51, leaving background past
  // the disc.
  const int size = static_cast<int>(std::ceil(cx + r)) + 3;
  cv::Mat disc = cv::Mat::zeros(size, size, CV_8UC1);
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const double dx = j - cx;
      const double dy = i - cy;
      if (dx * dx + dy * dy <= r * r) disc.at<std::uint8_t>(i, j) = 1;
    }
  }
  cv::Mat labels;
  // The third argument is a scale: ones become `label` and zeros stay 0, which holds for labels
  // too large for the 8-bit disc.
  disc.convertTo(labels, CV_MAKETYPE(depth, 1), label);
  return labels;
}

// Gives the region's topmost pixel, the leftmost one in that row, as (column, row), or (-1, -1) if
// the label is absent.
cv::Point first_of(const cv::Mat& labels, int label) {
  for (int i = 0; i < labels.rows; ++i) {
    for (int j = 0; j < labels.cols; ++j) {
      cv::Mat one;
      // Converting one pixel to 32 bits lets the same comparison serve label images of 8, 16 and
      // 32 bits.
      labels.row(i).col(j).convertTo(one, CV_32S);
      if (one.at<int>(0) == label) return {j, i};
    }
  }
  return {-1, -1};
}

double traced(const cv::Mat& labels, int label = 1) {
  return objcount::outline_length(labels, label, first_of(labels, label));
}

TEST(OutlineLength, ComesWithinThreeAndAHalfPercentOfDiscsAnywhere) {
  cv::RNG rng(2026);
  for (double r = 10; r <= 40; r += 1.7) {
    for (int place = 0; place < 6; ++place) {
      // The centre's column falls on a pixel, then halfway between two, then at random; its row is
      // random except at place 2, where it falls on a pixel.
      const double offset = place == 0   ? 0
                            : place == 1 ? 0.5
                                         : rng.uniform(0., 1.);
      const double cx = 45 + offset;
      const double cy = 45 + (place == 2 ? 0 : rng.uniform(0., 1.));
      SCOPED_TRACE(testing::Message()
                   << "r " << r << " at " << cx << ", " << cy);
      const cv::Mat labels = disc_labels(cx, cy, r, CV_8U);
      EXPECT_NEAR(traced(labels) / (2 * PI * r), 1, 0.035);
    }
  }
}

TEST(OutlineLength, ComesWithinThreePercentOfSquares) {
  for (int side = 40; side <= 80; side += 7) {
    cv::Mat labels = cv::Mat::zeros(side + 10, side + 10, CV_8UC1);
    labels(cv::Rect(3, 4, side, side)).setTo(1);
    // Steps run between pixel centres, so a side of 40 gives 4 * 39 = 156 of them: 156 * 0.980 - 4
    // * 0.091 + pi = 155.66 against 160, a ratio of 0.973. The smallest square comes nearest the
    // limit.
    EXPECT_NEAR(traced(labels) / (4.0 * side), 1, 0.03) << side;
  }
}

// The weights are those of the chain: 0.980 a straight step, 1.406 a
// diagonal one, -0.091 a turn, and pi around.
TEST(OutlineLength, WeighsTheChainOfSmallShapes) {
  struct Shape {
    const char* name;
    std::vector<cv::Rect> parts;
    double length;
  };
  // A line is walked out and back, so two pixels make two steps and two turns. The lone pixel has
  // no step and gets 0, without the pi.
  const Shape shapes[] = {
      {"a lone pixel", {{2, 2, 1, 1}}, 0},
      {"two pixels", {{2, 2, 2, 1}}, 2 * 0.980 - 2 * 0.091 + PI},
      {"a square of four", {{2, 2, 2, 2}}, 4 * 0.980 - 4 * 0.091 + PI},
      // Right, down-left, up: one diagonal step back.
      {"an L of three",
       {{2, 2, 2, 1}, {2, 3, 1, 1}},
       2 * 0.980 + 1.406 - 3 * 0.091 + PI},
      {"a 3 x 3 ring: its hole is not traced",
       {{2, 2, 3, 1}, {2, 4, 3, 1}, {2, 3, 1, 1}, {4, 3, 1, 1}},
       8 * 0.980 - 4 * 0.091 + PI},
      {"a line two thick, touching the border",
       {{0, 0, 5, 2}},
       10 * 0.980 - 4 * 0.091 + PI},
  };
  for (const Shape& shape : shapes) {
    cv::Mat labels = cv::Mat::zeros(8, 8, CV_8UC1);
    for (const cv::Rect& part : shape.parts) labels(part).setTo(1);
    EXPECT_NEAR(traced(labels), shape.length, 1e-9) << shape.name;
  }
}

// The same region in a label image of any width, among other labels, with
// labels past what 8 and 16 bits hold.
TEST(OutlineLength, IsTheSameAtEveryLabelWidth) {
  const double alone = traced(disc_labels(30.3, 30.6, 17, CV_8U));
  const struct {
    int depth;
    int label;
  } widths[] = {{CV_8U, 1},      {CV_8U, 254},    {CV_16U, 300},
                {CV_16U, 65535}, {CV_32S, 65536}, {CV_32S, 1000000}};
  for (const auto& width : widths) {
    cv::Mat labels = disc_labels(30.3, 30.6, 17, width.depth, width.label);
    // The surroundings take a neighbouring label instead of 0, so a trace that only told zero from
    // non-zero would run past the disc.
    labels.setTo(width.label == 1 ? 2 : width.label - 1, labels == 0);
    EXPECT_DOUBLE_EQ(traced(labels, width.label), alone)
        << width.depth << ", label " << width.label;
  }
}

// Colours are the loaded picture's, box and centre the region's pixels',
// whatever the strips.
TEST(RegionMeasures, AreThoseOfTheRegionsPixels) {
  cv::Mat picture(300, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::Mat labels = cv::Mat::zeros(picture.size(), CV_8UC1);
  // Columns 10 to 39 and rows 20 to 219 give 6000 pixels with their mean at (24.5, 119.5). Each
  // colour covers half of them, so blue is (10 + 11) / 2 = 10.5.
  labels(cv::Rect(10, 20, 30, 200)).setTo(1);
  picture(cv::Rect(10, 20, 30, 100)).setTo(cv::Scalar(10, 20, 30));
  picture(cv::Rect(10, 120, 30, 100)).setTo(cv::Scalar(11, 23, 33));
  // A one-pixel region in the picture's last corner: its perimeter is 0, yet its circularity must
  // come out as 1.
  labels.at<std::uint8_t>(299, 199) = 2;
  picture.at<cv::Vec3b>(299, 199) = cv::Vec3b(1, 2, 3);
  for (const int strips : {1, 3, 7}) {
    const std::vector<objcount::RegionMeasures> m =
        objcount::measure_regions(labels, picture, {}, 2, strips);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].area, 6000);
    EXPECT_EQ(m[0].box, cv::Rect(10, 20, 30, 200));
    EXPECT_DOUBLE_EQ(m[0].x, 24.5);
    EXPECT_DOUBLE_EQ(m[0].y, 119.5);
    EXPECT_DOUBLE_EQ(m[0].blue, 10.5);
    EXPECT_DOUBLE_EQ(m[0].green, 21.5);
    EXPECT_DOUBLE_EQ(m[0].red, 31.5);
    EXPECT_NEAR(m[0].perimeter, 2 * (29 + 199) * 0.980 - 4 * 0.091 + PI, 1e-9);
    EXPECT_EQ(m[1].box, cv::Rect(199, 299, 1, 1));
    EXPECT_EQ(m[1].perimeter, 0);
    EXPECT_EQ(objcount::circularity(m[1]), 1);
    EXPECT_DOUBLE_EQ(m[1].red, 3);
  }
  // With a single channel, red, green and blue must all be that channel's mean, here the former
  // green, 21.5.
  cv::Mat grey;
  cv::extractChannel(picture, grey, 1);
  const std::vector<objcount::RegionMeasures> m =
      objcount::measure_regions(labels, grey, {}, 2, 2);
  EXPECT_DOUBLE_EQ(m[0].red, 21.5);
  EXPECT_DOUBLE_EQ(m[0].green, 21.5);
  EXPECT_DOUBLE_EQ(m[0].blue, 21.5);
}

// Long runs of one label, many blocks of pixels side by side, more than a
// 16-bit sum of each lane holds: the sums are exact.
TEST(RegionMeasures, SumTheColoursOfLongRunsExactly) {
  cv::Mat picture(4, 9000, CV_8UC3);
  // At 200 or more a pixel, 328 additions already pass 65535, and a row has 9000 pixels.
  cv::randu(picture, 200, 256);  // light, so that a lane's sum runs high
  picture.col(0).setTo(cv::Scalar::all(255));
  cv::Mat labels = cv::Mat::zeros(picture.size(), CV_8UC1);
  labels(cv::Rect(0, 1, 9000, 2)).setTo(1);
  // Label 2 breaks the lower row of label 1 into runs of 4000 and 4963 pixels, while the box of
  // label 1 stays the full width.
  labels(cv::Rect(4000, 2, 37, 1)).setTo(2);
  for (const int strips : {1, 2}) {
    const std::vector<objcount::RegionMeasures> m =
        objcount::measure_regions(labels, picture, {}, 2, strips);
    ASSERT_EQ(m.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      const cv::Mat mine = labels == static_cast<int>(k) + 1;
      const cv::Scalar mean = cv::mean(picture, mine);
      EXPECT_EQ(m[k].area, cv::countNonZero(mine)) << k;
      EXPECT_NEAR(m[k].blue, mean[0], 1e-9) << k;
      EXPECT_NEAR(m[k].green, mean[1], 1e-9) << k;
      EXPECT_NEAR(m[k].red, mean[2], 1e-9) << k;
    }
    EXPECT_EQ(m[0].box, cv::Rect(0, 1, 9000, 2));
  }
}

}  // namespace
