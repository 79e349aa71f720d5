#include "analysis/labelling/hole_filling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/common/image_conventions.h"
#include "analysis/common/strips.h"

namespace objcount {

namespace {

// Background found to reach the border.
constexpr std::uint8_t REACHES_BORDER = 128;

// Pushes the first pixel of each run of background on row y between
// columns left and right (both included, clipped to the row).
void push_runs(const cv::Mat& strip, int y, int left, int right,
               std::vector<cv::Point>& stack) {
  if (y < 0 || y >= strip.rows) return;
  const std::uint8_t* row = strip.ptr<std::uint8_t>(y);
  left = std::max(left, 0);
  right = std::min(right, strip.cols - 1);
  for (int x = left; x <= right; ++x) {
    if (row[x] != BACKGROUND) continue;
    stack.push_back({x, y});
    while (x <= right && row[x] == BACKGROUND) ++x;
  }
}

// Floods the background 8-connected to `seed` within the strip, a run at
// a time; false where the seed is no background not yet reached. The
// stack is kept from flood to flood.
bool flood_from(cv::Mat& strip, cv::Point seed, std::vector<cv::Point>& stack) {
  if (strip.at<std::uint8_t>(seed) != BACKGROUND) return false;
  stack.assign(1, seed);
  while (!stack.empty()) {
    const cv::Point p = stack.back();
    stack.pop_back();
    std::uint8_t* row = strip.ptr<std::uint8_t>(p.y);
    if (row[p.x] != BACKGROUND) continue;
    int left = p.x;
    int right = p.x;
    while (left > 0 && row[left - 1] == BACKGROUND) --left;
    while (right + 1 < strip.cols && row[right + 1] == BACKGROUND) ++right;
    std::fill(row + left, row + right + 1, REACHES_BORDER);
    // Diagonal neighbours too: one column beyond the run on either side.
    push_runs(strip, p.y - 1, left - 1, right + 1, stack);
    push_runs(strip, p.y + 1, left - 1, right + 1, stack);
  }
  return true;
}

// From the picture's border within the strip: its first and last
// columns, and the first or last row of the picture where the strip holds
// it.
void flood_from_edges(cv::Mat& strip, bool first, bool last,
                      std::vector<cv::Point>& stack) {
  for (int i = 0; i < strip.rows; ++i) {
    flood_from(strip, {0, i}, stack);
    flood_from(strip, {strip.cols - 1, i}, stack);
  }
  for (int j = 0; j < strip.cols; ++j) {
    if (first) flood_from(strip, {j, 0}, stack);
    if (last) flood_from(strip, {j, strip.rows - 1}, stack);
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
                       const std::vector<std::uint8_t>& facing,
                       std::vector<cv::Point>& stack) {
  bool reached = false;
  for (int j = 0; j < strip.cols; ++j) {
    if (strip.at<std::uint8_t>(row, j) == BACKGROUND &&
        touches_reached(facing, j)) {
      reached = flood_from(strip, {j, row}, stack) || reached;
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
      thread_local std::vector<cv::Point> stack;
      bool any = false;
      if (s > 0) any = flood_from_facing(strip, 0, above[k], stack);
      if (s + 1 < strips) {
        any = flood_from_facing(strip, strip.rows - 1, below[k], stack) || any;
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
    thread_local std::vector<cv::Point> stack;
    flood_from_edges(strip, s == 0, s + 1 == strips, stack);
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
