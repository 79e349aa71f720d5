#pragma once
// The outer border of a region traced pixel by pixel: the one tracer
// behind the parting's outlines, which are the library's, and the
// perimeters of the table.
//
//   trace_outer_border   every step of the border from the region's first
//                        pixel in scan order, round and back to it
//
// The trace is Suzuki and Abe's border following (1985), as the library's
// findContours does it: each next pixel is the first one the border may
// step to, turning counterclockwise on the screen round the current
// pixel from just past the one the trace came from, until the trace is
// back at its start about to take its first step again. A lone pixel has
// no step. Which steps the border may take is the caller's: any step to
// an object pixel for 8-connected regions; for 4-connected ones with
// 8-connected background, a diagonal step only past a pixel of the region
// beside both, so that background running between two pixels that touch
// at a corner leads on, round the inside of the region.

#include <opencv2/core.hpp>

namespace objcount {

// The eight directions, counterclockwise on the screen from the east, as
// the library numbers them: the even ones straight, the odd ones
// diagonal.
constexpr int DIRECTIONS = 8;
inline const cv::Point BORDER_STEPS[DIRECTIONS] = {
    {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int WEST = 4;

// may_step(at, d): whether the border steps from `at` to at +
// BORDER_STEPS[d]; it must allow the step back along any step it allowed.
// visit(at, d) for each step taken, in order.
template <typename MayStep, typename Visit>
void trace_outer_border(cv::Point first, MayStep&& may_step, Visit&& visit) {
  // The step that ends the round: the first turning clockwise from the
  // west, where nothing of the region lies.
  int s = WEST;
  do {
    s = (s + DIRECTIONS - 1) % DIRECTIONS;
  } while (s != WEST && !may_step(first, s));
  if (s == WEST) return;
  const cv::Point last = first + BORDER_STEPS[s];
  cv::Point here = first;
  for (;;) {
    int turn = s + 1;
    while (!may_step(here, turn % DIRECTIONS)) ++turn;
    s = turn % DIRECTIONS;
    visit(here, s);
    const cv::Point next = here + BORDER_STEPS[s];
    if (next == first && here == last) return;
    here = next;
    s = (s + DIRECTIONS / 2) % DIRECTIONS;
  }
}

}  // namespace objcount
