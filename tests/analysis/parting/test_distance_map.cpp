// The distance map is the exact Euclidean distance to the nearest
// background pixel, the frame around the mask counting as background, to
// the last bit: found by trying every background pixel, however the
// strips cut the picture, and for small pieces with reused memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/parting/distance_map.h"

namespace {

// Every pixel's distance tried against every background pixel of the
// framed mask, as the square root of the least square distance.
cv::Mat every_background_pixel_tried(const cv::Mat& mask) {
  cv::Mat framed;
  cv::copyMakeBorder(mask, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
  std::vector<cv::Point> background;
  cv::findNonZero(framed == 0, background);
  cv::Mat distance(framed.size(), CV_32FC1);
  for (int y = 0; y < framed.rows; ++y) {
    for (int x = 0; x < framed.cols; ++x) {
      std::int64_t least = INT64_MAX;
      for (const cv::Point& b : background) {
        const std::int64_t dx = b.x - x;
        const std::int64_t dy = b.y - y;
        least = std::min(least, dx * dx + dy * dy);
      }
      distance.at<float>(y, x) = std::sqrt(static_cast<float>(least));
    }
  }
  return distance;
}

cv::Mat random_discs(int rows, int cols, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> x(0, cols - 1);
  std::uniform_int_distribution<int> y(0, rows - 1);
  std::uniform_int_distribution<int> radius(3, 22);
  cv::Mat mask = cv::Mat::zeros(rows, cols, CV_8UC1);
  for (int k = 0; k < count; ++k) {
    cv::circle(mask, {x(random), y(random)}, radius(random), cv::Scalar(255),
               cv::FILLED);
  }
  return mask;
}

cv::Mat noise(int rows, int cols, unsigned seed) {
  std::mt19937 random(seed);
  cv::Mat mask(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      mask.at<std::uint8_t>(y, x) = random() % 4 != 0 ? 255 : 0;
    }
  }
  return mask;
}

struct Case {
  std::string name;
  cv::Mat mask;
};

std::vector<Case> cases() {
  cv::Mat bar = cv::Mat::zeros(70, 9, CV_8UC1);
  bar.colRange(2, 7).setTo(255);
  return {{"discs", random_discs(83, 67, 12, 1)},
          {"noise", noise(41, 57, 2)},
          {"all object", cv::Mat(37, 29, CV_8UC1, cv::Scalar(255))},
          {"all background", cv::Mat::zeros(23, 31, CV_8UC1)},
          {"tall bar", bar},
          {"one row", cv::Mat(1, 40, CV_8UC1, cv::Scalar(255))}};
}

void expect_same(const cv::Mat& found, const cv::Mat& expected,
                 const std::string& what) {
  ASSERT_EQ(found.size(), expected.size()) << what;
  ASSERT_EQ(found.type(), CV_32FC1) << what;
  for (int y = 0; y < expected.rows; ++y) {
    for (int x = 0; x < expected.cols; ++x) {
      ASSERT_EQ(found.at<float>(y, x), expected.at<float>(y, x))
          << what << " at (" << x << ", " << y << ")";
    }
  }
}

TEST(DistanceMap, IsExactHoweverTheStripsCutThePicture) {
  for (const Case& c : cases()) {
    const cv::Mat expected = every_background_pixel_tried(c.mask);
    for (const int strips : {1, 2, 5, 16, 100}) {
      cv::Mat distance;
      objcount::distance_map(c.mask, strips, distance);
      expect_same(distance, expected,
                  c.name + ", " + std::to_string(strips) + " strips");
    }
  }
}

TEST(DistanceMap, ASmallPieceIsExactInMemoryUsedBefore) {
  objcount::DistanceScratch scratch;
  // The larger ones first, so that later ones find the memory bigger
  // than they need and holding an earlier map.
  for (const Case& c : cases()) {
    expect_same(objcount::piece_distances(c.mask, scratch),
                every_background_pixel_tried(c.mask), c.name);
  }
}

}  // namespace
