#include <climits>
#include <set>

#include <gtest/gtest.h>

#include "analysis_fixture.h"

namespace {

using objcount::LabellingOutcome;
using objcount_test::analyse;
using objcount_test::black_picture;
using objcount_test::paint_object;

std::set<int> values_in(const cv::Mat& labels) {
  std::set<int> values;
  for (int i = 0; i < labels.rows; ++i) {
    for (int j = 0; j < labels.cols; ++j) values.insert(labels.at<uchar>(i, j));
  }
  return values;
}

struct RegionCase {
  const char* name;
  std::vector<cv::Rect> boxes;
  int expected_regions;
};

// Each case is a picture of red boxes and the number of regions it keeps.
const RegionCase REGION_CASES[] = {
    {"50 pixels are erased", {{3, 2, 50, 1}}, 0},
    {"51 pixels are kept", {{3, 2, 51, 1}}, 1},
    {"10 x 5 box is erased", {{0, 0, 10, 5}}, 0},
    {"squares touching at a corner stay apart",
     {{0, 0, 8, 8}, {8, 8, 8, 8}},
     2},
    {"squares sharing an edge join", {{0, 0, 8, 8}, {8, 0, 8, 8}}, 1},
    {"U whose arms start apart on the top row",
     {{0, 0, 3, 20}, {20, 0, 3, 20}, {0, 20, 23, 3}},
     1},
    {"boxes against every border",
     {{0, 0, 60, 1}, {79, 0, 1, 60}, {0, 59, 60, 1}},
     3},
};

TEST(Labelling, KeepsOnlyRegionsLargerThanFiftyPixels) {
  for (const RegionCase& c : REGION_CASES) {
    SCOPED_TRACE(c.name);
    cv::Mat picture = black_picture(60, 80);
    for (const cv::Rect& box : c.boxes) paint_object(picture, box);
    const auto a = analyse(picture);
    ASSERT_EQ(a.result.outcome, LabellingOutcome::complete);
    EXPECT_EQ(a.result.region_count, c.expected_regions);
    std::set<int> expected{0};
    for (int k = 1; k <= c.expected_regions; ++k) expected.insert(k);
    EXPECT_EQ(values_in(a.FinalLabel_image), expected);
  }
}

TEST(Labelling, DiagonalLineIsSixtyErasedPixels) {
  cv::Mat picture = black_picture(60, 60);
  for (int d = 0; d < 60; ++d) paint_object(picture, {d, d, 1, 1});
  const auto a = analyse(picture);
  EXPECT_EQ(a.result.region_count, 0);
  EXPECT_EQ(cv::countNonZero(a.FinalLabel_image), 0);
}

TEST(Labelling, NumbersRegionsInScanOrderOfTheirFirstPixels) {
  cv::Mat picture = black_picture(40, 60);
  // An L whose first pixel is on row 5, far right; a box starting higher
  // on the left; two boxes sharing a top row.
  paint_object(picture, {50, 5, 3, 30});
  paint_object(picture, {0, 30, 53, 3});
  paint_object(picture, {5, 2, 8, 8});
  paint_object(picture, {30, 12, 8, 8});
  paint_object(picture, {16, 12, 8, 8});
  const auto a = analyse(picture);
  ASSERT_EQ(a.result.region_count, 4);
  const auto at = [&](int x, int y) {
    return a.FinalLabel_image.at<uchar>(y, x);
  };
  EXPECT_EQ(at(5, 2), 1);   // highest top row
  EXPECT_EQ(at(50, 5), 2);  // the L, whose foot reaches the left edge
  EXPECT_EQ(at(0, 31), 2);
  EXPECT_EQ(at(16, 12), 3);  // same top row: the left one first
  EXPECT_EQ(at(30, 12), 4);
}

TEST(Labelling, KeepsTwoHundredFiftyFourRegionsAndStopsAtTheNext) {
  for (int count : {254, 255}) {
    SCOPED_TRACE(count);
    cv::Mat picture = objcount_test::grid_of_squares(count);
    // A small speck after the last square is erased even at the limit.
    paint_object(picture, {picture.cols - 1, picture.rows - 1, 1, 1});
    const auto a = analyse(picture);
    if (count == 254) {
      ASSERT_EQ(a.result.outcome, LabellingOutcome::complete);
      EXPECT_EQ(a.result.region_count, 254);
      EXPECT_EQ(objcount_test::labels_drawn(a.FinalLabel_image), 254);
      EXPECT_EQ(*values_in(a.FinalLabel_image).rbegin(), 254);
    } else {
      EXPECT_EQ(a.result.outcome, LabellingOutcome::limit_reached);
    }
  }
}

TEST(Labelling, SmallRegionsAtTheLimitAreStillErased) {
  cv::Mat picture = objcount_test::grid_of_squares(254);
  // A row of specks below the squares, met while label is 255.
  cv::Mat specks = black_picture(2, picture.cols);
  for (int j = 0; j < specks.cols; j += 2) paint_object(specks, {j, 0, 1, 1});
  cv::vconcat(picture, specks, picture);
  const auto a = analyse(picture);
  ASSERT_EQ(a.result.outcome, LabellingOutcome::complete);
  EXPECT_EQ(a.result.region_count, 254);
  EXPECT_EQ(values_in(a.FinalLabel_image).count(255), 0u);
}

}  // namespace

// Strips for pictures up to the largest the size limits allow once raised
// (a side of 2^31 - 1 rows, as a BMP's header can give): the strips cover
// the rows in order, without gap or overlap, and the arithmetic never
// overflows (the sanitized build checks that).
TEST(Strips, CoverEveryPictureTheLimitsAllow) {
  const struct {
    cv::Size picture;
    int threads;
    int strips;
  } cases[] = {
      {{16, 1 << 26}, 15, 60},    {{INT_MAX, INT_MAX}, 15, 60},
      {{1, INT_MAX}, 64, 256},    {{INT_MAX, 1}, 64, 1},
      {{1 << 15, 1 << 16}, 2, 8}, {{512, 512}, 8, 1},
      {{4000, 3000}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << " on " << c.threads);
    const int strips = objcount::strips_for(c.picture, c.threads);
    ASSERT_EQ(strips, c.strips);
    int next = 0;
    for (int s = 0; s < strips; ++s) {
      const objcount::StripRows rows =
          objcount::rows_of_strip(c.picture.height, s, strips);
      ASSERT_EQ(rows.top, next) << s;
      ASSERT_GT(rows.bottom, rows.top) << s;
      next = rows.bottom;
    }
    EXPECT_EQ(next, c.picture.height);
  }
  // The last of 60 strips over 2^26 rows.
  const objcount::StripRows last = objcount::rows_of_strip(1 << 26, 59, 60);
  EXPECT_EQ(last.top, 65990382);
  EXPECT_EQ(last.bottom, 1 << 26);
}
