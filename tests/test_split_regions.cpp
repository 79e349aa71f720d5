// The lines that part touching objects: one pixel wide, each pixel of them
// between two pieces, and the pieces apart under 4-connection.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/split_regions.h"

namespace {

// Each circle is (x, y, radius). Filling sets pixels to 255 whatever was there, so overlapping
// discs merge into one region.
cv::Mat discs(int cols, int rows, const std::vector<cv::Vec3i>& circles) {
  cv::Mat mask = cv::Mat::zeros(rows, cols, CV_8UC1);
  for (const cv::Vec3i& c : circles) {
    cv::circle(mask, {c[0], c[1]}, c[2], cv::Scalar(255), cv::FILLED);
  }
  return mask;
}

// How many different pieces lie among a pixel's 8 neighbours.
int pieces_around(const cv::Mat& pieces, int x, int y) {
  std::vector<int> seen;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // Nothing checks bounds here, so the pixel must not lie on the picture's edge. The discs
      // used below stay well inside: the leftmost begins at column 14.
      const int p = pieces.at<int>(y + dy, x + dx);
      if (p != 0 && std::find(seen.begin(), seen.end(), p) == seen.end()) {
        seen.push_back(p);
      }
    }
  }
  return static_cast<int>(seen.size());
}

TEST(SplitRegions, TouchingDiscsArePartedByALineOnePixelWide) {
  struct Case {
    const char* what;
    std::vector<cv::Vec3i> circles;
    int pieces;
    double neck;  // the chord where the discs meet, in pixels
  };
  // For the equal discs, centres 30 apart with radius 20 give half a chord of sqrt(400 - 225),
  // about 13.2. The row of three has two necks, hence four halves.
  const Case cases[] = {
      {"two equal discs", {{40, 40, 20}, {70, 40, 20}}, 2, 2 * 13.2},
      {"two discs on a slant", {{40, 40, 20}, {62, 62, 18}}, 2, 2 * 13.6},
      {"a row of three",
       {{30, 40, 16}, {56, 40, 16}, {82, 40, 16}},
       3,
       4 * 9.4},
  };
  for (const Case& c : cases) {
    cv::Mat mask = discs(120, 90, c.circles);
    // The split clears pixels in place, and a plain cv::Mat assignment would share them, so the
    // comparison needs a clone.
    const cv::Mat before = mask.clone();
    std::vector<cv::Point> lines;
    objcount::split_regions(mask, 50, 2, &lines);
    cv::Mat pieces;
    // Under 8-connection, pieces touching diagonally across a slanted line would count as one. The
    // 1 taken off is the background's label.
    const int count = cv::connectedComponents(mask, pieces, 4, CV_32S) - 1;
    EXPECT_EQ(count, c.pieces) << c.what;
    EXPECT_EQ(cv::countNonZero(before & ~mask), static_cast<int>(lines.size()))
        << c.what;
    // For the equal discs this allows 39 pixels; a line two pixels wide would need about 53.
    EXPECT_LE(static_cast<double>(lines.size()), 1.5 * c.neck) << c.what;
    for (const cv::Point& p : lines) {
      EXPECT_NE(before.at<std::uint8_t>(p), 0) << c.what << p;
      EXPECT_EQ(mask.at<std::uint8_t>(p), 0) << c.what << p;
      EXPECT_GE(pieces_around(pieces, p.x, p.y), 2) << c.what << p;
    }
  }
}

TEST(SplitRegions, ALoneDiscOrEllipseIsLeftWhole) {
  for (const int r : {9, 20, 31}) {
    cv::Mat mask = discs(80, 80, {{40, 40, r}});
    const cv::Mat before = mask.clone();
    objcount::split_regions(mask, 50, 2);
    // The comparison marks pixels that differ either way, so an added pixel fails as surely as a
    // cleared one.
    EXPECT_EQ(cv::countNonZero(before != mask), 0) << r;
  }
  for (const double angle : {0.0, 30.0, 70.0}) {
    cv::Mat mask = cv::Mat::zeros(120, 120, CV_8UC1);
    cv::ellipse(mask, {60, 60}, {50, 20}, angle, 0, 360, cv::Scalar(255),
                cv::FILLED);
    const cv::Mat before = mask.clone();
    objcount::split_regions(mask, 50, 2);
    EXPECT_EQ(cv::countNonZero(before != mask), 0) << angle;
  }
}

}  // namespace
