// The whole analysis against a second, plainly written computation:
// breadth-first labelling, sums for the centres, and the result picture
// built from which pixels come before each region's first pixel.

#include <cstdint>
#include <queue>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis_fixture.h"

namespace {

// When limit is true the other fields are half filled: labels and centres hold the first 254
// regions and result is still empty, so a caller has to check limit before reading them.
struct Expected {
  bool limit = false;
  int regions = 0;
  cv::Mat labels;
  std::vector<cv::Point> centres;  // index k - 1 for label k
  cv::Mat result;
};

bool is_object(const cv::Mat& orig, int i, int j) {
  // A one-channel picture is judged by its single value; in a colour picture, stored blue, green,
  // red, index 2 is the red one. Red 39 is background, 40 is object.
  const int red =
      orig.channels() == 1 ? orig.at<uchar>(i, j) : orig.at<cv::Vec3b>(i, j)[2];
  return red >= 40;
}

// Pixels of the 4-connected object region around (i, j), breadth first.
std::vector<cv::Point> region_at(const cv::Mat& orig, cv::Mat& seen, int i,
                                 int j) {
  std::vector<cv::Point> pixels;
  std::queue<cv::Point> open;
  open.push({j, i});
  // Marked when queued, not when taken out: a pixel reached from two neighbours would otherwise be
  // queued twice, and the doubled count would shift both the size test and the centre.
  seen.at<uchar>(i, j) = 1;
  const cv::Point steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!open.empty()) {
    const cv::Point p = open.front();
    open.pop();
    pixels.push_back(p);
    for (const cv::Point& step : steps) {
      const cv::Point q = p + step;
      // The bounds come first because at() must not be asked for a pixel outside the picture.
      if (q.x < 0 || q.y < 0 || q.x >= orig.cols || q.y >= orig.rows) continue;
      if (seen.at<uchar>(q) || !is_object(orig, q.y, q.x)) continue;
      seen.at<uchar>(q) = 1;
      open.push(q);
    }
  }
  return pixels;
}

// Later layers win: white regions on black, then the red numbers in label order, then the green
// centre marks. seeds[k - 1] must be the first pixel of label k in scan order.
void paint_expected_picture(Expected& e, const std::vector<cv::Point>& seeds) {
  e.result.create(e.labels.size(), CV_8UC3);
  e.result.setTo(cv::Scalar::all(0));
  e.result.setTo(cv::Scalar::all(255), e.labels);
  for (int k = 1; k <= e.regions; ++k) {
    const cv::Point seed = seeds[k - 1];
    cv::Mat text(e.labels.size(), CV_8UC1, cv::Scalar(0));
    cv::putText(text, std::to_string(k), seed, cv::FONT_HERSHEY_COMPLEX_SMALL,
                0.7, cv::Scalar(255), 1, cv::LINE_8);
    for (int i = 0; i <= seed.y; ++i) {
      // Full rows above the seed, then only the columns left of it on its own row. For a seed at
      // column 20, row 40, that is rows 0 to 39 whole and columns 0 to 19 of row 40.
      for (int j = 0; j < (i == seed.y ? seed.x : text.cols); ++j) {
        if (text.at<uchar>(i, j)) e.result.at<cv::Vec3b>(i, j) = {0, 0, 255};
      }
    }
  }
  for (const cv::Point& c : e.centres) {
    for (int y = c.y - 1; y <= c.y + 1; ++y) {
      for (int x = c.x - 1; x <= c.x + 1; ++x) {
        // A mark at the border loses its outer part: a centre at column 0, row 29 paints 6 pixels
        // instead of 9.
        if (x >= 0 && y >= 0 && x < e.result.cols && y < e.result.rows) {
          e.result.at<cv::Vec3b>(y, x) = {0, 255, 0};
        }
      }
    }
  }
}

Expected expected_analysis(const cv::Mat& orig) {
  Expected e;
  e.labels = cv::Mat(orig.size(), CV_8UC1, cv::Scalar(0));
  cv::Mat seen(orig.size(), CV_8UC1, cv::Scalar(0));
  std::vector<cv::Point> seeds;
  for (int i = 0; i < orig.rows; ++i) {
    for (int j = 0; j < orig.cols; ++j) {
      if (seen.at<uchar>(i, j) || !is_object(orig, i, j)) continue;
      const std::vector<cv::Point> pixels = region_at(orig, seen, i, j);
      // 50 pixels are dropped, 51 kept. A dropped region stays marked in seen, so it is not walked
      // again, and stays 0 in labels.
      if (pixels.size() <= 50) continue;
      // Tested after the size, so specks met once 254 regions are kept do not count as reaching
      // the limit; the next large region does.
      if (e.regions == 254) {
        e.limit = true;
        return e;
      }
      ++e.regions;
      std::int64_t sum_x = 0, sum_y = 0;
      for (const cv::Point& p : pixels) {
        e.labels.at<uchar>(p) = static_cast<uchar>(e.regions);
        sum_x += p.x;
        sum_y += p.y;
      }
      const auto area = static_cast<std::int64_t>(pixels.size());
      // Integer division drops the fraction: a mean column of 35.9 becomes 35.
      e.centres.emplace_back(static_cast<int>(sum_x / area),
                             static_cast<int>(sum_y / area));
      // The scan runs row by row, so the pixel that starts a region is its first in scan order.
      seeds.emplace_back(j, i);
    }
  }
  paint_expected_picture(e, seeds);
  return e;
}

// Object pixels with red from 40 up, background below, random blue and
// green, and now and then a clump so that regions grow past 50 pixels.
cv::Mat random_picture(cv::RNG& rng, cv::Size size, double density) {
  cv::Mat picture(size, CV_8UC3);
  // The upper bound is exclusive, giving 0 to 255. The loop below rewrites red alone, which leaves
  // blue and green as noise that must not affect the outcome.
  rng.fill(picture, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
  for (int i = 0; i < size.height; ++i) {
    for (int j = 0; j < size.width; ++j) {
      const bool object = rng.uniform(0.0, 1.0) < density;
      picture.at<cv::Vec3b>(i, j)[2] = static_cast<uchar>(
          object ? rng.uniform(40, 256) : rng.uniform(0, 40));
    }
  }
  const int clumps = rng.uniform(0, 12);
  for (int c = 0; c < clumps; ++c) {
    const cv::Point centre(rng.uniform(0, size.width),
                           rng.uniform(0, size.height));
    // Red is at least 40 here, so the whole disc or ring is object whatever it covers. Rings can
    // put a centre outside its own region.
    cv::circle(picture, centre, rng.uniform(2, 25),
               cv::Scalar(rng.uniform(0, 256), 0, rng.uniform(40, 256)),
               rng.uniform(0, 2) ? cv::FILLED : 3, cv::LINE_8);
  }
  return picture;
}

void expect_same_analysis(const cv::Mat& picture) {
  const Expected e = expected_analysis(picture);
  const auto a = objcount_test::analyse(picture);
  ASSERT_EQ(a.outcome == objcount::LabellingOutcome::limit_reached, e.limit);
  if (e.limit) return;
  ASSERT_EQ(a.label - 1, e.regions);
  ASSERT_EQ(a.number - 1, e.regions);
  ASSERT_EQ(cv::countNonZero(a.FinalLabel_image != e.labels), 0);
  for (int k = 1; k <= e.regions; ++k) {
    ASSERT_EQ(a.Gravity[k], e.centres[k - 1]) << "label " << k;
  }
  cv::Mat differs;
  // countNonZero takes one channel only, so each colour pixel is compared as three separate
  // values.
  cv::compare(a.Result_image.reshape(1), e.result.reshape(1), differs,
              cv::CMP_NE);
  ASSERT_EQ(cv::countNonZero(differs), 0);
}

TEST(AnalysisProperty, MatchesAPlainComputationOnRandomPictures) {
  cv::RNG rng(12345);
  for (int trial = 0; trial < 300; ++trial) {
    const cv::Size size(rng.uniform(1, 301), rng.uniform(1, 301));
    const double density = rng.uniform(0.05, 0.7);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << size
                                    << ", density " << density);
    expect_same_analysis(random_picture(rng, size, density));
    // A failed ASSERT in the helper leaves only the helper; this ends the trials at the first
    // mismatch.
    if (HasFatalFailure()) return;
  }
}

TEST(AnalysisProperty, MatchesOnOneRowOrOneColumn) {
  cv::RNG rng(99);
  const cv::Size sizes[] = {{1, 1},   {1, 2},   {2, 1},  {1, 300},
                            {300, 1}, {3, 257}, {257, 3}};
  for (const cv::Size& size : sizes) {
    // Density 1.0 makes every pixel object, as the draw stays below 1. One column of 300 rows is
    // then a single region with centre row 44850 / 300 = 149.
    for (double density : {0.3, 0.7, 1.0}) {
      SCOPED_TRACE(testing::Message() << size << ", density " << density);
      expect_same_analysis(random_picture(rng, size, density));
    }
  }
}

TEST(AnalysisProperty, MatchesAtAndPastTheLabelLimit) {
  cv::RNG rng(777);
  for (int squares : {253, 254, 255}) {
    SCOPED_TRACE(squares);
    cv::Mat picture = objcount_test::grid_of_squares(squares);
    // Sparse noise: specks between the squares, some joining them.
    for (int s = 0; s < 400; ++s) {
      // Red 90 counts as object, so a speck can join two squares and lower the number of regions.
      // Whether the limit is reached is therefore taken from the plain computation, not from
      // squares.
      picture.at<cv::Vec3b>(rng.uniform(0, picture.rows),
                            rng.uniform(0, picture.cols)) = {0, 0, 90};
    }
    expect_same_analysis(picture);
  }
}

}  // namespace
