#pragma once
// The length of a region's outer boundary.
//
//   outline_length   traces the boundary from the region's first pixel
//                    and weighs its steps
//
// The trace follows the outer boundary pixels as an 8-connected chain
// (Moore neighbour tracing, stopped by Jacob's criterion), so holes are
// never entered. Background that reaches a hollow only diagonally, between
// two pixels that touch at a corner, makes it no hole, and the trace goes
// round its inside too, as the hole filling sees it. The chain is weighed as
// Vossepoel and Smeulders give for 8-connected chain codes (1982): 0.980 per
// straight step, 1.406 per diagonal step and -0.091 per change of direction.
// That length runs through pixel centres; pi is added for the half pixel beyond
// them around the outline. A lone pixel has no chain, and its length is 0.

#include <opencv2/core.hpp>

namespace objcount {

// The outer boundary of the region labelled `label` in `labels` (CV_8U,
// CV_16U or CV_32S), whose first pixel in scan order is `first`.
double outline_length(const cv::Mat& labels, int label, cv::Point first);

}  // namespace objcount
