#pragma once
// The outer outline of a small piece, point for point as the library's
// findContours gives it (RETR_EXTERNAL, CHAIN_APPROX_NONE), without the
// library's copy of the picture and its storage, which cost many times
// the trace on a piece of a few thousand pixels.
//
//   first_part_outline   the outline of the piece's first part, which is
//                        the library's wherever it finds only one
//   one_outer_outline    whether the library finds only one
//
// The two are apart so that a caller asks the second, a pass over the
// piece, only when the outline is worth it.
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
  std::vector<int> queue;
};

// `piece` is CV_8UC1, object nonzero. The outer border of its first part
// in scan order, traced from its first pixel; false where the piece is
// empty or its first and last rows and columns are not all background.
bool first_part_outline(const cv::Mat& piece, std::vector<cv::Point>& outline);

// Whether the library finds exactly one outer outline in `piece`: it is
// one 8-connected part, or its other parts lie in the first one's holes.
bool one_outer_outline(const cv::Mat& piece, OutlineScratch& scratch);

}  // namespace objcount
