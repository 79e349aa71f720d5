#include "analysis/parting/outer_outline.h"

#include <cstddef>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "analysis/common/border_trace.h"
#include "analysis/common/flood.h"

namespace objcount {

namespace {

bool is_object(const cv::Mat& piece, cv::Point p) {
  return piece.at<std::uint8_t>(p) != 0;
}

bool first_pixel(const cv::Mat& piece, cv::Point& first) {
  for (int y = 0; y < piece.rows; ++y) {
    const std::uint8_t* row = piece.ptr<std::uint8_t>(y);
    for (int x = 0; x < piece.cols; ++x) {
      if (row[x] != 0) {
        first = {x, y};
        return true;
      }
    }
  }
  return false;
}

bool framed_by_background(const cv::Mat& piece) {
  if (piece.rows < 3 || piece.cols < 3) return false;
  return cv::countNonZero(piece.row(0)) == 0 &&
         cv::countNonZero(piece.row(piece.rows - 1)) == 0 &&
         cv::countNonZero(piece.col(0)) == 0 &&
         cv::countNonZero(piece.col(piece.cols - 1)) == 0;
}

// How many object pixels are 8-connected to `start`, in a piece framed by
// background: an object pixel's neighbours all lie inside it.
int reached_from(const cv::Mat& piece, cv::Point start,
                 OutlineScratch& scratch) {
  const auto step = static_cast<int>(piece.step1());
  const std::uint8_t* object = piece.data;
  scratch.seen.assign(
      static_cast<std::size_t>(piece.rows) * static_cast<std::size_t>(step), 0);
  std::uint8_t* seen = scratch.seen.data();
  const int around[8] = {1,  1 - step, -step, -1 - step,
                         -1, step - 1, step,  step + 1};
  const int first = start.y * step + start.x;
  seen[first] = 1;
  flood_from(first, around, scratch.queue, [&](int, int q, std::size_t) {
    if (object[q] == 0 || seen[q] != 0) return Flooding::passes;
    seen[q] = 1;
    return Flooding::joins;
  });
  return static_cast<int>(scratch.queue.size());
}

// The outer border from `start`, the first pixel in scan order, as the
// library traces an 8-connected part: every step to an object pixel.
void follow_border(const cv::Mat& piece, cv::Point start,
                   std::vector<cv::Point>& outline) {
  outline.clear();
  trace_outer_border(
      start,
      [&](cv::Point at, int d) {
        return is_object(piece, at + BORDER_STEPS[d]);
      },
      [&](cv::Point at, int) { outline.push_back(at); });
  if (outline.empty()) outline.push_back(start);  // a lone pixel
}

}  // namespace

bool first_part_outline(const cv::Mat& piece, std::vector<cv::Point>& outline) {
  cv::Point first;
  if (!framed_by_background(piece) || !first_pixel(piece, first)) return false;
  follow_border(piece, first, outline);
  return true;
}

bool one_outer_outline(const cv::Mat& piece, OutlineScratch& scratch) {
  cv::Point first;
  if (!first_pixel(piece, first)) return false;
  if (framed_by_background(piece) &&
      reached_from(piece, first, scratch) == cv::countNonZero(piece)) {
    return true;
  }
  // A piece in several parts may still have one outer outline, where the
  // others lie in its holes: the library tells.
  std::vector<std::vector<cv::Point>> outlines;
  cv::findContours(piece, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  return outlines.size() == 1;
}

}  // namespace objcount
