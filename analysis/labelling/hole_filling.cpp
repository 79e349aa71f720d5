#include "analysis/labelling/hole_filling.h"

#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/common/strips.h"

namespace objcount {

namespace {

// Background found to reach the border.
constexpr std::uint8_t REACHES_BORDER = 128;

// Floods the background 8-connected to `seed` within the strip; false
// where the seed is no background not yet reached.
bool flood_from(cv::Mat& strip, cv::Point seed) {
  if (strip.at<std::uint8_t>(seed) != BACKGROUND) return false;
  cv::floodFill(strip, seed, cv::Scalar(REACHES_BORDER), nullptr, cv::Scalar(),
                cv::Scalar(), 8);
  return true;
}

// From the picture's border within the strip: its first and last
// columns, and the first or last row of the picture where the strip holds
// it.
void flood_from_edges(cv::Mat& strip, bool first, bool last) {
  for (int i = 0; i < strip.rows; ++i) {
    flood_from(strip, {0, i});
    flood_from(strip, {strip.cols - 1, i});
  }
  for (int j = 0; j < strip.cols; ++j) {
    if (first) flood_from(strip, {j, 0});
    if (last) flood_from(strip, {j, strip.rows - 1});
  }
}

bool touches_reached(const std::vector<std::uint8_t>& facing, int j) {
  const int cols = static_cast<int>(facing.size());
  for (int k = std::max(0, j - 1); k <= std::min(cols - 1, j + 1); ++k) {
    if (facing[static_cast<std::size_t>(k)] == REACHES_BORDER) return true;
  }
  return false;
}

// From the pixels of the strip's row `row` that touch background reached
// in the facing row of the strip beside; whether any was reached anew.
bool flood_from_facing(cv::Mat& strip, int row,
                       const std::vector<std::uint8_t>& facing) {
  bool reached = false;
  for (int j = 0; j < strip.cols; ++j) {
    if (strip.at<std::uint8_t>(row, j) == BACKGROUND &&
        touches_reached(facing, j)) {
      reached = flood_from(strip, {j, row}) || reached;
    }
  }
  return reached;
}

std::vector<std::uint8_t> row_of(const cv::Mat& mask, int i) {
  const std::uint8_t* row = mask.ptr<std::uint8_t>(i);
  return {row, row + mask.cols};
}

// Rounds until no strip reaches more, each from the rows its neighbours
// had at the round's start, so that strips side by side read only what
// none of them writes.
void flood_across_strips(cv::Mat& mask, int strips) {
  bool reached = strips > 1;
  while (reached) {
    std::vector<std::vector<std::uint8_t>> above(
        static_cast<std::size_t>(strips));
    std::vector<std::vector<std::uint8_t>> below(
        static_cast<std::size_t>(strips));
    for (int s = 0; s < strips; ++s) {
      const StripRows r = rows_of_strip(mask.rows, s, strips);
      if (s > 0) above[static_cast<std::size_t>(s)] = row_of(mask, r.top - 1);
      if (s + 1 < strips) {
        below[static_cast<std::size_t>(s)] = row_of(mask, r.bottom);
      }
    }
    std::vector<std::uint8_t> reached_in(static_cast<std::size_t>(strips), 0);
    for_each_strip(mask.rows, strips, [&](int s, StripRows r) {
      cv::Mat strip = mask.rowRange(r.top, r.bottom);
      const auto k = static_cast<std::size_t>(s);
      bool any = false;
      if (s > 0) any = flood_from_facing(strip, 0, above[k]);
      if (s + 1 < strips) {
        any = flood_from_facing(strip, strip.rows - 1, below[k]) || any;
      }
      reached_in[k] = any ? 1 : 0;
    });
    reached = false;
    for (const std::uint8_t any : reached_in) reached = reached || any != 0;
  }
}

}  // namespace

void threshold_filled(const cv::Mat& source, cv::Mat& mask, int strips,
                      const ObjectLevel& level) {
  strips = strips_over(source.rows, strips);
  for_each_strip(source.rows, strips, [&](int s, StripRows r) {
    cv::Mat strip = mask.rowRange(r.top, r.bottom);
    threshold_picture(source.rowRange(r.top, r.bottom), strip, level);
    flood_from_edges(strip, s == 0, s + 1 == strips);
  });
  flood_across_strips(mask, strips);
  // Object stays object, background not reached is a hole.
  for_each_strip(mask.rows, strips, [&](int, StripRows r) {
    for (int i = r.top; i < r.bottom; ++i) {
      std::uint8_t* row = mask.ptr<std::uint8_t>(i);
      for (int j = 0; j < mask.cols; ++j) {
        row[j] = row[j] == REACHES_BORDER ? BACKGROUND : UNLABELLED_OBJECT;
      }
    }
  });
}

}  // namespace objcount
