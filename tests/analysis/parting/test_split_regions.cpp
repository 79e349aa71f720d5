// The lines that part touching objects: one pixel wide, each pixel of them
// between two pieces, and the pieces apart under 4-connection.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/parting/notch_cuts.h"
#include "analysis/parting/split_regions.h"

namespace {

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
    const cv::Mat before = mask.clone();
    std::vector<cv::Point> lines;
    objcount::split_regions(mask, 50, 2, &lines);
    cv::Mat pieces;
    const int count = cv::connectedComponents(mask, pieces, 4, CV_32S) - 1;
    EXPECT_EQ(count, c.pieces) << c.what;
    EXPECT_EQ(cv::countNonZero(before & ~mask), static_cast<int>(lines.size()))
        << c.what;
    EXPECT_LE(static_cast<double>(lines.size()), 1.5 * c.neck) << c.what;
    for (const cv::Point& p : lines) {
      EXPECT_NE(before.at<std::uint8_t>(p), 0) << c.what << p;
      EXPECT_EQ(mask.at<std::uint8_t>(p), 0) << c.what << p;
      EXPECT_GE(pieces_around(pieces, p.x, p.y), 2) << c.what << p;
    }
  }
}

// A lone disc stays whole beside a square that touches it at a corner.
TEST(SplitRegions, ALoneDiscStaysWholeBesideACornerNeighbour) {
  for (const int r : {8, 15, 30}) {
    cv::Mat disc = cv::Mat::zeros(2 * r + 30, 2 * r + 30, CV_8UC1);
    cv::circle(disc, {r + 5, r + 5}, r, cv::Scalar(255), cv::FILLED);
    // The disc's lowest pixel, and a square at its lower right corner.
    cv::Point lowest;
    for (int x = 0; x < disc.cols; ++x) {
      if (disc.at<std::uint8_t>(2 * r + 5, x) != 0) lowest = {x, 2 * r + 5};
    }
    cv::Mat both = disc.clone();
    both(cv::Rect(lowest.x + 1, lowest.y + 1, 10, 10)).setTo(255);
    objcount::split_regions(both, 50, 2);
    EXPECT_EQ(cv::countNonZero(disc & ~both), 0) << "radius " << r;
  }
}

TEST(SplitRegions, ALoneDiscOrEllipseIsLeftWhole) {
  for (const int r : {9, 20, 31}) {
    cv::Mat mask = discs(80, 80, {{40, 40, r}});
    const cv::Mat before = mask.clone();
    objcount::split_regions(mask, 50, 2);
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

// A region is parted as if it were alone in the picture, whatever touches
// it only at a corner: a disc with a tail one pixel wide, and a square at
// the tail's tip, diagonally, in many placements.
TEST(SplitRegions, ARegionIsPartedAsIfAloneBesideACornerNeighbour) {
  for (int placement = 0; placement < 40; ++placement) {
    const int tail = 6 + placement % 10;
    const int slant = placement / 10;  // where along the square it touches
    cv::Mat a = cv::Mat::zeros(80, 90, CV_8UC1);
    cv::circle(a, {25, 40}, 9 + placement % 3, cv::Scalar(255), cv::FILLED);
    cv::line(a, {34, 40}, {34 + tail, 40}, cv::Scalar(255));
    cv::Mat b = cv::Mat::zeros(a.size(), CV_8UC1);
    // Its corner pixel diagonal to the tip: above right, or below right.
    const int top = slant % 2 == 0 ? 41 : 39 - 7;
    b(cv::Rect(35 + tail, top, 8, 8)).setTo(255);
    ASSERT_EQ(cv::countNonZero(a & b), 0);
    cv::Mat both = a | b;
    cv::Mat alone_a = a.clone();
    cv::Mat alone_b = b.clone();
    objcount::split_regions(both, 0, 1 + placement % 4);
    objcount::split_regions(alone_a, 0, 1);
    objcount::split_regions(alone_b, 0, 1);
    EXPECT_EQ(cv::countNonZero((both & a) != alone_a), 0)
        << "the disc's parting, placement " << placement;
    EXPECT_EQ(cv::countNonZero((both & b) != alone_b), 0)
        << "the square's parting, placement " << placement;
  }
}

// Maxima whose floods cover a wide plateau are judged by another way, and
// come out as those of a narrow one: a comb of teeth one pixel wide, each
// tip a maximum on the same flat distance, stays whole; two bars joined
// by a neck are parted in two, whether short or long enough that each
// one's ridge is wider than a flood is let grow.
TEST(SplitRegions, WidePlateausArePartedAsNarrowOnes) {
  cv::Mat comb = cv::Mat::zeros(603, 800, CV_8UC1);
  for (int x = 1; x < comb.cols; x += 2) {
    comb(cv::Rect(x, 1, 1, 600)).setTo(255);
  }
  comb.row(601).setTo(255);
  const cv::Mat whole_comb = comb.clone();
  objcount::split_regions(comb, 50, 4);
  EXPECT_EQ(cv::countNonZero(comb != whole_comb), 0) << "the comb";
  for (const int length : {600, 6000}) {
    cv::Mat bars = cv::Mat::zeros(40, length + 40, CV_8UC1);
    bars(cv::Rect(10, 5, length, 9)).setTo(255);
    bars(cv::Rect(10, 24, length, 9)).setTo(255);
    bars(cv::Rect(10 + length / 2, 14, 3, 10)).setTo(255);  // the neck
    objcount::split_regions(bars, 50, 3);
    cv::Mat pieces;
    EXPECT_EQ(cv::connectedComponents(bars, pieces, 4, CV_32S) - 1, 2)
        << "bars " << length << " long";
  }
}

// Random clumps of discs, some touching at corners: the parting only
// takes pixels away, whatever the number of strips it is the same, and
// each region (4-connected) is parted as it is alone.
TEST(SplitRegions, RandomClumpsArePartedTheSameInAnyStripsAndAlone) {
  cv::RNG rng(52);
  for (int trial = 0; trial < 40; ++trial) {
    const cv::Size size(rng.uniform(1, 160), rng.uniform(1, 120));
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    for (int k = rng.uniform(1, 12); k > 0; --k) {
      cv::circle(mask,
                 {rng.uniform(0, size.width), rng.uniform(0, size.height)},
                 rng.uniform(2, 25), cv::Scalar(255), cv::FILLED);
    }
    if (trial % 3 == 0) {  // speckles, whose corners touch everywhere
      cv::Mat noise(size, CV_8UC1);
      rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
      mask.setTo(255, noise > 200);
    }
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << size);
    const std::int64_t min_area = trial % 2 == 0 ? 50 : 0;
    cv::Mat once = mask.clone();
    objcount::split_regions(once, min_area, 1);
    EXPECT_EQ(cv::countNonZero(once & ~mask), 0) << "pixels added";
    for (const int strips : {2, 3, 7, 64}) {
      cv::Mat in_strips = mask.clone();
      objcount::split_regions(in_strips, min_area, strips);
      EXPECT_EQ(cv::countNonZero(in_strips != once), 0) << strips << " strips";
    }
    cv::Mat regions;
    const int count = cv::connectedComponents(mask, regions, 4, CV_32S);
    for (int r = 1; r < count; ++r) {
      cv::Mat alone = cv::Mat::zeros(size, CV_8UC1);
      alone.setTo(255, regions == r);
      const cv::Mat region = alone.clone();
      objcount::split_regions(alone, min_area, 1);
      ASSERT_EQ(cv::countNonZero((once & region) != alone), 0)
          << "region " << r << " alone";
    }
  }
}

// The notch stage at its limits: two discs that overlap much, each side
// of the cut round, are cut in two in a piece of up to LARGEST_NOTCHED
// pixels and a budget of a cut or more; in a piece of more pixels, or
// with no budget, they are left as they are.
TEST(NotchCuts, ACutIsMadeOnlyWithinThePieceAndBudgetLimits) {
  const auto piece_of = [](int cols, int rows) {
    cv::Mat piece = cv::Mat::zeros(rows, cols, CV_8UC1);
    cv::circle(piece, {30, 30}, 20, cv::Scalar(255), cv::FILLED);
    cv::circle(piece, {60, 30}, 20, cv::Scalar(255), cv::FILLED);
    return piece;
  };
  static_assert(objcount::LARGEST_NOTCHED == 256 * 256, "the sizes below");
  const struct {
    const char* what;
    cv::Size size;
    int budget;
    int pieces;
  } cases[] = {
      {"a small piece", {92, 62}, objcount::CUTS_DEEP, 2},
      {"the largest piece cut, with a budget of one cut", {256, 256}, 1, 2},
      {"a column more", {257, 256}, objcount::CUTS_DEEP, 1},
      {"no budget", {92, 62}, 0, 1},
  };
  for (const auto& c : cases) {
    cv::Mat piece = piece_of(c.size.width, c.size.height);
    cv::Mat cuts = cv::Mat::zeros(piece.size(), CV_8UC1);
    objcount::NotchScratch scratch;
    EXPECT_EQ(objcount::part_at_notches(piece, cuts, c.budget, scratch),
              c.pieces)
        << c.what;
  }
}

}  // namespace
