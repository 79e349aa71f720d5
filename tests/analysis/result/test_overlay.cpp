// The overlay's outlines, drawn strip by strip and a block of pixels at a
// time where a block is alike, held to the rule for one pixel from its
// four neighbours: a region's border pixel bright, the background just
// outside a region dark, a left-out region's border magenta, every other
// pixel the picture's own. 8- and 16-bit labels, with and without the
// regions before the rules, in 1 to 7 strips.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/result/overlay.h"

namespace {

const cv::Vec3b GREY(90, 90, 90);

// The value at (i, j), and whether it is on the picture.
struct Near {
  bool on;
  int value;
};

Near value_at(const cv::Mat& m, int i, int j) {
  if (i < 0 || j < 0 || i >= m.rows || j >= m.cols) return {false, 0};
  if (m.depth() == CV_8U) return {true, m.at<std::uint8_t>(i, j)};
  if (m.depth() == CV_16U) return {true, m.at<std::uint16_t>(i, j)};
  return {true, m.at<std::int32_t>(i, j)};
}

// Whether a neighbour differs (off the picture does), and whether one is
// another region.
void look_around(const cv::Mat& m, int i, int j, bool& differs, bool& other) {
  const int value = value_at(m, i, j).value;
  differs = other = false;
  const int di[] = {0, 0, -1, 1};
  const int dj[] = {-1, 1, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const Near q = value_at(m, i + di[k], j + dj[k]);
    if (!q.on) {
      differs = true;
    } else if (q.value != value) {
      differs = true;
      other = other || q.value != 0;
    }
  }
}

cv::Vec3b literal_pixel(const cv::Mat& labels, const cv::Mat& components,
                        const std::vector<std::uint8_t>& left_out, int i,
                        int j) {
  bool differs = false;
  bool other = false;
  look_around(labels, i, j, differs, other);
  const int value = value_at(labels, i, j).value;
  if (value != 0) return differs ? objcount::OVERLAY_OUTLINE : GREY;
  bool dark = other;
  if (!components.empty()) {
    bool c_differs = false;
    bool c_other = false;
    look_around(components, i, j, c_differs, c_other);
    const int c = components.at<std::int32_t>(i, j);
    if (c > 0 && left_out[static_cast<std::size_t>(c)] != 0 && c_differs) {
      return objcount::OVERLAY_LEFT_OUT;
    }
    dark = dark || (c == 0 && c_other);
  }
  return dark ? objcount::OVERLAY_EDGE : GREY;
}

// Rectangles of random labels, some touching each other and the edges;
// the components hold them and more, every other one left out.
void random_regions(cv::RNG& rng, cv::Size size, int depth, cv::Mat& labels,
                    cv::Mat& components, std::vector<std::uint8_t>& left_out) {
  labels = cv::Mat::zeros(size, CV_MAKETYPE(depth, 1));
  components = cv::Mat::zeros(size, CV_32SC1);
  const int count = rng.uniform(1, 40);
  left_out.assign(static_cast<std::size_t>(count) + 1, 0);
  for (int c = 1; c <= count; ++c) {
    const cv::Rect box(rng.uniform(-4, size.width),
                       rng.uniform(-4, size.height), rng.uniform(1, 30),
                       rng.uniform(1, 20));
    const bool counted = c % 2 == 1;
    left_out[static_cast<std::size_t>(c)] = counted ? 0 : 1;
    const cv::Rect inside = box & cv::Rect(cv::Point(), size);
    components(inside).setTo(c);
    labels(inside).setTo(counted ? (depth == CV_16U ? 300 + c : c) : 0);
  }
}

TEST(Overlay, OutlinesAreTheRuleForEachPixel) {
  cv::RNG rng(57);
  for (int trial = 0; trial < 300; ++trial) {
    const cv::Size size(rng.uniform(1, 90), rng.uniform(1, 60));
    const int depth = trial % 2 == 0 ? CV_8U : CV_16U;
    cv::Mat labels, components;
    std::vector<std::uint8_t> left_out;
    random_regions(rng, size, depth, labels, components, left_out);
    const bool with_components = trial % 3 != 0;
    const cv::Mat none;
    const cv::Mat& before = with_components ? components : none;
    const objcount::OverlayRegions regions{
        labels, 0, nullptr, with_components ? &components : nullptr,
        with_components ? &left_out : nullptr};
    const cv::Mat picture(size, CV_8UC3, cv::Scalar(90, 90, 90));
    cv::Mat drawn;
    objcount::draw_overlay(picture, regions, 1 + trial % 7, drawn);
    int wrong = 0;
    for (int i = 0; i < size.height; ++i) {
      for (int j = 0; j < size.width; ++j) {
        wrong += drawn.at<cv::Vec3b>(i, j) !=
                 literal_pixel(labels, before, left_out, i, j);
      }
    }
    ASSERT_EQ(wrong, 0) << "trial " << trial << ", " << size;
  }
}

}  // namespace
