#pragma once
// A small piece of a region cut where its outline shows two round
// outlines meeting: a small disc half inside a larger one makes no
// maximum of the distance of its own, but the two concave points where
// the outlines cross still show it.
//
//   part_at_notches   the piece cut between facing notches of its
//                     outline, where each side keeps a round part, and
//                     each part again, so many cuts deep
//
// A notch is where the outline lies farthest inside its convex hull
// between two corners of the hull, a pixel deep or more. A cut joins two
// notches, runs inside the piece and is short for their depths; the
// shortest cuts are tried first, and one stands where each side holds a
// disc at least half as wide as the cut, holds at least 0.3 of the square
// on the cut, and is no strip of more than four times its largest disc's
// area (the bar of a dumbbell stays with its discs).

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/parting/distance_map.h"
#include "analysis/parting/outer_outline.h"

namespace objcount {

// Pieces of more pixels than this are left as they are: the notches serve
// small discs half inside larger ones, and on a large ragged region they
// would cost a pass over it for each cut.
constexpr int LARGEST_NOTCHED = 1 << 16;
// Each part is cut again, so many cuts deep at most.
constexpr int CUTS_DEEP = 8;

// What a thread's cuts reuse from piece to piece: the threads share one
// heap, on whose lock a handful of allocations for every cut tried would
// queue. The parts of a piece and the part cut further are kept for each
// depth of cutting.
struct NotchScratch {
  OutlineScratch outline_check;
  DistanceScratch distances;
  std::vector<cv::Point> outline;
  std::vector<cv::Point> queue;
  std::vector<std::uint8_t> under_cut;
  std::vector<std::vector<int>> parts_at_depth;
  std::vector<std::vector<std::uint8_t>> part_at_depth;
};

// Cuts `piece` (CV_8UC1, object nonzero, framed by background) in place,
// `budget` cuts deep at most, and draws each cut into `cuts` (CV_8UC1,
// the piece's size), where the lines already drawn beside the piece lie
// too: where a line meets the outline is no notch of the piece's own.
// Returns how many pieces it became.
int part_at_notches(cv::Mat& piece, cv::Mat& cuts, int budget,
                    NotchScratch& scratch);

}  // namespace objcount
