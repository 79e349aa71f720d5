#pragma once
// Touching objects parted: each region of a threshold is cut into the
// objects it holds, judged by its shape alone, by lines of background one
// pixel wide, so that each object is a 4-connected region of its own.
//
//   split_regions   every region of a mask parted, regions side by side
//   split_region    one region, alone in a mask of its own
//
// An object is a maximum of the exact Euclidean distance to the
// background that stands out by 0.7 pixel or more from where its pixels
// near the top first reach a higher one. Each pixel climbs to its highest
// neighbour until a maximum; a maximum that is no object's goes on from
// the higher pixel it reaches, so every pixel ends at an object, and the
// pixels that end at one are its piece. Where two pieces meet side by
// side, a pixel of one of them becomes line. A piece whose outline still
// shows two concave points facing each other, where two round outlines
// meet (a small disc half inside a larger one makes no maximum of its
// own), is cut along the line between them, where each side keeps a
// round part.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// What parting a picture's regions takes at most per pixel of it: the
// regions before it (32 bits), and for a region whose box spans the
// picture, its distance map, its flood and the sets of its maxima (4
// bytes a pixel each), the order of its pixels and the masks of its
// pieces.
constexpr std::uint64_t SPLIT_BYTES_PER_PIXEL = 32;

// Parts `region` (CV_8UC1, the region's pixels nonzero, every pixel of
// its first and last rows and columns zero) in place: each line pixel is
// set to 0. Returns how many pieces it was parted into (1: left whole).
int split_region(cv::Mat& region);

// Parts every region of `mask` (CV_8UC1, object nonzero; 4-connected
// regions) larger than `min_area` in place, on `threads` threads: each
// line pixel is set to 0, and its place added to `lines` where given, in
// no particular order.
void split_regions(cv::Mat& mask, std::int64_t min_area, int threads,
                   std::vector<cv::Point>* lines = nullptr);

}  // namespace objcount
