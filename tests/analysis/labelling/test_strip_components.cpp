// The regions found in strips side by side are the library's own, in the
// same numbers, with the same sizes and boxes, however the strips cut
// them.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/labelling/strip_components.h"

namespace {

cv::Mat noise(int rows, int cols, double share, unsigned seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution object(share);
  cv::Mat mask(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      mask.at<std::uint8_t>(y, x) = object(random) ? 255 : 0;
    }
  }
  return mask;
}

// Teeth hanging from a bar along the bottom, and one wound round the
// picture: regions whose parts in the upper strips meet only far below.
cv::Mat comb_and_spiral(int rows, int cols) {
  cv::Mat mask = cv::Mat::zeros(rows, cols, CV_8UC1);
  for (int x = 2; x < cols / 2; x += 4) {
    cv::rectangle(mask, {x, 0}, {x + 1, rows - 3}, cv::Scalar(255), cv::FILLED);
  }
  cv::rectangle(mask, {2, rows - 3}, {cols / 2, rows - 1}, cv::Scalar(255),
                cv::FILLED);
  std::vector<cv::Point> spiral;
  for (double t = 0; t < 40; t += 0.05) {
    spiral.emplace_back(static_cast<int>(cols * 0.75 + t * std::cos(t)),
                        static_cast<int>(rows / 2.0 + 2.5 * t * std::sin(t)));
  }
  cv::polylines(mask, spiral, false, cv::Scalar(255), 1, cv::LINE_4);
  return mask;
}

void expect_as_the_library(const cv::Mat& mask, const std::string& what) {
  cv::Mat expected;
  cv::Mat expected_stats;
  cv::Mat centres;
  cv::connectedComponentsWithStats(mask, expected, expected_stats, centres, 4,
                                   CV_32S);
  // More strips than rows too: some strips then have no row.
  for (const int strips : {1, 2, 3, 7, 16, mask.rows + 1, 3 * mask.rows}) {
    cv::Mat components;
    cv::Mat stats;
    objcount::components_in_strips(mask, strips, components, stats);
    const std::string label = what + ", " + std::to_string(strips) + " strips";
    ASSERT_EQ(stats.rows, expected_stats.rows) << label;
    EXPECT_EQ(cv::countNonZero(components != expected), 0) << label;
    // Where there is no background, the library's row for it holds no
    // box, and nothing reads it.
    const int from = expected_stats.at<int>(0, cv::CC_STAT_AREA) == 0 ? 1 : 0;
    EXPECT_EQ(cv::countNonZero(stats.rowRange(from, stats.rows) !=
                               expected_stats.rowRange(from, stats.rows)),
              0)
        << label;
  }
}

TEST(StripComponents, AsTheLibraryFindsThemHoweverTheStripsCutThem) {
  for (const double share : {0.3, 0.55, 0.6, 0.8}) {
    expect_as_the_library(noise(97, 131, share, 7),
                          "noise " + std::to_string(share));
  }
  expect_as_the_library(comb_and_spiral(160, 240), "a comb and a spiral");
  expect_as_the_library(cv::Mat::zeros(64, 80, CV_8UC1), "nothing");
  expect_as_the_library(cv::Mat(64, 80, CV_8UC1, cv::Scalar(255)),
                        "all object");
  expect_as_the_library(noise(5, 40, 0.6, 3), "five rows");
}

}  // namespace
