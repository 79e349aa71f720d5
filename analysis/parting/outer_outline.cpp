#include "analysis/parting/outer_outline.h"

#include <cstddef>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "analysis/common/flood.h"

namespace objcount {

namespace {

// The eight directions, counterclockwise on the screen from the right,
// as the library numbers them.
const cv::Point STEP[8] = {{1, 0},  {1, -1}, {0, -1}, {-1, -1},
                           {-1, 0}, {-1, 1}, {0, 1},  {1, 1}};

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

// The outer border from `start`, the first pixel in scan order, so that
// the pixel left of it is background.
void follow_border(const cv::Mat& piece, cv::Point start,
                   std::vector<cv::Point>& outline) {
  outline.clear();
  // The first neighbour turning clockwise from the left.
  int s = 4;
  cv::Point second;
  do {
    s = (s - 1) & 7;
    second = start + STEP[s];
  } while (!is_object(piece, second) && s != 4);
  if (s == 4) {  // a lone pixel
    outline.push_back(start);
    return;
  }
  cv::Point here = start;
  for (;;) {
    cv::Point next = here;
    for (int turn = s + 1; turn <= s + 8; ++turn) {
      next = here + STEP[turn & 7];
      if (is_object(piece, next)) {
        s = turn & 7;
        break;
      }
    }
    outline.push_back(here);
    if (next == start && here == second) return;
    here = next;
    s = (s + 4) & 7;
  }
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
