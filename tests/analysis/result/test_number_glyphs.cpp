// The label numbers stamped from glyphs are the library's own drawing,
// pixel for pixel: every number from 1 to 10,000,000 alone, and many
// numbers over a result picture, at its edges too, as the one scan that
// draws each number at its region's first pixel leaves them.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/result/number_glyphs.h"
#include "analysis/result/result_image.h"
#include "threads/library_loops.h"
#include "threads/pool.h"

namespace {

// The first number that differs in numbers first .. last, or 0.
int first_differing(const objcount::NumberGlyphs& glyphs, int first, int last) {
  const cv::Point origin(12, 24);
  cv::Mat drawn(40, 120, CV_8UC3);
  cv::Mat stamped(40, 120, CV_8UC1);
  cv::Mat red;
  for (std::int64_t n = first; n <= last; ++n) {
    const std::string text = std::to_string(n);
    const cv::Rect bounds = objcount::label_number_bounds(text.c_str(), origin);
    drawn(bounds).setTo(cv::Scalar::all(0));
    stamped(bounds).setTo(0);
    objcount::draw_label_number(drawn, text.c_str(), origin);
    objcount::stamp_number(glyphs, text.c_str(), origin, [&](cv::Point p) {
      stamped.at<std::uint8_t>(p) = 255;
    });
    cv::extractChannel(drawn(bounds), red, 2);
    if (cv::countNonZero(red != stamped(bounds)) != 0) {
      return static_cast<int>(n);
    }
  }
  return 0;
}

TEST(NumberGlyphs, EveryNumberUpToTenMillionIsTheLibrarysDrawing) {
  const objcount::NumberGlyphs* glyphs = objcount::number_glyphs();
  ASSERT_NE(glyphs, nullptr);
  constexpr int LAST = 10'000'000;
  constexpr int PIECES = 400;
  std::atomic<int> differing{0};
  cv::parallel_for_(cv::Range(0, PIECES), [&](const cv::Range& pieces) {
    for (int piece = pieces.start; piece < pieces.end; ++piece) {
      const int first =
          1 + static_cast<int>(std::int64_t{LAST} * piece / PIECES);
      const int end =
          1 + static_cast<int>(std::int64_t{LAST} * (piece + 1) / PIECES);
      if (const int n = first_differing(*glyphs, first, end - 1)) {
        differing = n;
      }
    }
  });
  EXPECT_EQ(differing.load(), 0);
  // The longest numbers a label image holds.
  for (const int n : {1'000'000'000, 1'234'567'890, 2'147'483'647}) {
    EXPECT_EQ(first_differing(*glyphs, n, n), 0);
  }
}

// The one scan, done literally: the picture painted pixel by pixel in scan
// order, each number drawn by the library at its first pixel as the scan
// reaches it, and painted over after it.
cv::Mat literal_scan(const cv::Mat& painted,
                     const std::vector<cv::Point>& first_pixels) {
  cv::Mat result(painted.size(), CV_8UC3, cv::Scalar::all(0));
  std::size_t k = 0;
  for (int y = 0; y < painted.rows; ++y) {
    int from = 0;
    const auto paint_to = [&](int to) {
      if (to > from) {
        cv::Mat part = result.row(y).colRange(from, to);
        painted.row(y).colRange(from, to).copyTo(part);
      }
      from = to;
    };
    while (k < first_pixels.size() && first_pixels[k].y == y) {
      paint_to(first_pixels[k].x);
      objcount::draw_label_number(result, std::to_string(k + 1).c_str(),
                                  first_pixels[k]);
      ++k;
    }
    paint_to(painted.cols);
  }
  return result;
}

// Distinct first pixels anywhere, the picture's edges included, in scan
// order.
std::vector<cv::Point> first_pixels_in(cv::Size size, int count, cv::RNG& rng) {
  std::vector<int> places(static_cast<std::size_t>(size.area()));
  for (std::size_t p = 0; p < places.size(); ++p) {
    places[p] = static_cast<int>(p);
  }
  for (std::size_t p = 0; p < static_cast<std::size_t>(count); ++p) {
    std::swap(places[p],
              places[p + static_cast<std::size_t>(rng.uniform(
                             0, static_cast<int>(places.size() - p)))]);
  }
  places.resize(static_cast<std::size_t>(count));
  std::sort(places.begin(), places.end());
  std::vector<cv::Point> pixels;
  pixels.reserve(places.size());
  for (const int p : places)
    pixels.emplace_back(p % size.width, p / size.width);
  return pixels;
}

TEST(NumberGlyphs, ManyNumbersAreWhatTheOneScanLeaves) {
  cv::RNG rng(4096);
  // From this many on the numbers are stamped; fewer are drawn by the
  // library, a sample of them too.
  for (const int count : {300, 4096, 9000}) {
    SCOPED_TRACE(count);
    const cv::Size size(397, 211);
    cv::Mat painted(size, CV_8UC1);
    rng.fill(painted, cv::RNG::UNIFORM, 0, 2);
    cv::Mat painted3;
    cv::cvtColor(painted * 255, painted3, cv::COLOR_GRAY2BGR);
    const std::vector<cv::Point> first = first_pixels_in(size, count, rng);
    cv::Mat result = painted3.clone();
    objcount::draw_label_numbers(result, first);
    cv::Mat differ;
    cv::absdiff(result, literal_scan(painted3, first), differ);
    EXPECT_EQ(cv::countNonZero(differ.reshape(1)), 0);
  }
}

// The same on the run's own pool, whose bands of numbers are stamped side
// by side (the thread sanitizer's build runs this).
TEST(NumberGlyphs, StampedSideBySideOnThePool) {
  objcount::PoolSettings settings;
  settings.threads = 4;
  objcount::PoolHandle pool = objcount::make_pool(settings);
  const objcount::LibraryLoopsInPool loops(pool.get(), 5);
  cv::RNG rng(77);
  const cv::Size size(120, 900);
  cv::Mat painted3(size, CV_8UC3, cv::Scalar::all(255));
  const std::vector<cv::Point> first = first_pixels_in(size, 6000, rng);
  cv::Mat result = painted3.clone();
  objcount::draw_label_numbers(result, first);
  cv::Mat differ;
  cv::absdiff(result, literal_scan(painted3, first), differ);
  EXPECT_EQ(cv::countNonZero(differ.reshape(1)), 0);
}

}  // namespace
