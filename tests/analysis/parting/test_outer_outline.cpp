// The outer outline traced by the program is the library's, point for
// point, on shapes of every kind; where there is not exactly one, both
// say so.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/parting/outer_outline.h"

namespace {

// Discs, ellipses, lines one pixel wide and specks, at random, inside a
// frame of background.
cv::Mat random_shapes(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> place(4, 75);
  std::uniform_int_distribution<int> size(0, 12);
  std::uniform_int_distribution<int> kind(0, 3);
  cv::Mat piece = cv::Mat::zeros(80, 80, CV_8UC1);
  for (int k = 0; k < count; ++k) {
    const cv::Point at(place(random), place(random));
    switch (kind(random)) {
      case 0:
        cv::circle(piece, at, size(random), cv::Scalar(255), cv::FILLED);
        break;
      case 1:
        cv::ellipse(piece, at, {size(random) + 1, size(random) / 3 + 1},
                    place(random) * 5.0, 0, 360, cv::Scalar(255), cv::FILLED);
        break;
      case 2:
        cv::line(piece, at, {place(random), place(random)}, cv::Scalar(255), 1,
                 cv::LINE_8);
        break;
      default:
        piece.at<std::uint8_t>(at) = 255;
        break;
    }
  }
  piece.row(0).setTo(0);
  piece.row(piece.rows - 1).setTo(0);
  piece.col(0).setTo(0);
  piece.col(piece.cols - 1).setTo(0);
  return piece;
}

TEST(OuterOutline, TheLibrarysOutlinePointForPoint) {
  std::mt19937 random(42);
  // One scratch for every round, as a thread keeps it from piece to piece.
  objcount::OutlineScratch scratch;
  int single = 0;
  for (int round = 0; round < 1500; ++round) {
    const cv::Mat piece = random_shapes(random, 1 + round % 5);
    std::vector<std::vector<cv::Point>> expected;
    cv::findContours(piece, expected, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    const bool one = objcount::one_outer_outline(piece, scratch);
    ASSERT_EQ(one, expected.size() == 1) << "round " << round;
    if (!one) continue;
    ++single;
    std::vector<cv::Point> outline;
    ASSERT_TRUE(objcount::first_part_outline(piece, outline));
    EXPECT_EQ(outline, expected[0]) << "round " << round;
  }
  // Enough of the shapes were one part for the outlines to be compared.
  EXPECT_GT(single, 200);
}

// A ring with a speck in its hole is two parts with one outer outline: the
// ring's, as its first part's trace gives it; two discs apart have two.
TEST(OuterOutline, OnePartsOutlineWhereTheOthersLieInItsHoles) {
  cv::Mat ring = cv::Mat::zeros(40, 40, CV_8UC1);
  cv::circle(ring, {20, 20}, 15, cv::Scalar(255), 3);
  ring.at<std::uint8_t>(20, 20) = 255;
  cv::Mat apart = cv::Mat::zeros(40, 40, CV_8UC1);
  cv::circle(apart, {10, 10}, 5, cv::Scalar(255), cv::FILLED);
  cv::circle(apart, {28, 28}, 5, cv::Scalar(255), cv::FILLED);
  objcount::OutlineScratch scratch;
  std::vector<std::vector<cv::Point>> expected;
  cv::findContours(ring, expected, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  ASSERT_EQ(expected.size(), 1U);
  std::vector<cv::Point> outline;
  EXPECT_TRUE(objcount::one_outer_outline(ring, scratch));
  ASSERT_TRUE(objcount::first_part_outline(ring, outline));
  EXPECT_EQ(outline, expected[0]);
  EXPECT_FALSE(objcount::one_outer_outline(apart, scratch));
}

TEST(OuterOutline, NoneInAnEmptyPiece) {
  const cv::Mat empty = cv::Mat::zeros(10, 10, CV_8UC1);
  std::vector<cv::Point> outline;
  objcount::OutlineScratch scratch;
  EXPECT_FALSE(objcount::first_part_outline(empty, outline));
  EXPECT_FALSE(objcount::one_outer_outline(empty, scratch));
}

}  // namespace
