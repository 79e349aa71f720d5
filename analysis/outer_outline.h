#pragma once
// The outer outline of a small piece, point for point as the library's
// findContours gives it (RETR_EXTERNAL, CHAIN_APPROX_NONE), without the
// library's copy of the picture and its storage, which cost many times
// the trace on a piece of a few thousand pixels.
//
//   outer_outline        the outline, where the library finds only one
//   first_part_outline   the first part's outline, unchecked
//   one_outer_outline    whether the library finds only one
//
// The trace is Suzuki and Abe's border following (1985), as the library
// does it: from the piece's first pixel in scan order, each next pixel is
// the first object pixel found turning round the current one from where
// the trace came, until it is back at its start in the same direction.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// What the check that a piece is one part reuses from piece to piece.
struct OutlineScratch {
  std::vector<std::uint8_t> seen;
  std::vector<cv::Point> queue;
};

// For `piece` (CV_8UC1, object nonzero, its first and last rows and
// columns background): whether the library finds exactly one outer
// outline in it, and that outline in `outline`. `one_part`: the caller
// knows the piece to be one 4-connected part, which then is not checked.
bool outer_outline(const cv::Mat& piece, bool one_part,
                   std::vector<cv::Point>& outline, OutlineScratch& scratch);

// The two halves of outer_outline, for a caller that needs the check only
// now and then: the outer border of the piece's first part in scan order
// (false where the piece is empty or not framed by background), which is
// the library's outline wherever it finds only one; and whether it finds
// only one, the piece being one 8-connected part or its other parts lying
// in the first one's holes.
bool first_part_outline(const cv::Mat& piece, std::vector<cv::Point>& outline);
bool one_outer_outline(const cv::Mat& piece, OutlineScratch& scratch);

}  // namespace objcount
