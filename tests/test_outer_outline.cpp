// The outer outline traced by the program is the library's, point for
// point, on shapes of every kind; where there is not exactly one, both
// say so.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/outer_outline.h"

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
  int four_connected = 0;
  for (int round = 0; round < 1500; ++round) {
    const cv::Mat piece = random_shapes(random, 1 + round % 5);
    std::vector<std::vector<cv::Point>> expected;
    cv::findContours(piece, expected, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    std::vector<cv::Point> outline;
    const bool one = objcount::outer_outline(piece, false, outline, scratch);
    ASSERT_EQ(one, expected.size() == 1) << "round " << round;
    if (!one) continue;
    ++single;
    EXPECT_EQ(outline, expected[0]) << "round " << round;
    // A piece the caller knows to be one 4-connected part is traced the
    // same without the check.
    cv::Mat parts;
    if (cv::connectedComponents(piece, parts, 4) != 2) continue;
    ++four_connected;
    std::vector<cv::Point> unchecked;
    ASSERT_TRUE(objcount::outer_outline(piece, true, unchecked, scratch));
    EXPECT_EQ(unchecked, expected[0]) << "round " << round;
  }
  // Enough of the shapes were one part for the outlines to be compared.
  EXPECT_GT(single, 200);
  EXPECT_GT(four_connected, 100);
}

TEST(OuterOutline, NoneInAnEmptyPiece) {
  std::vector<cv::Point> outline;
  objcount::OutlineScratch scratch;
  EXPECT_FALSE(objcount::outer_outline(cv::Mat::zeros(10, 10, CV_8UC1), false,
                                       outline, scratch));
}

}  // namespace
