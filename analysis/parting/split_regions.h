#pragma once
// Touching objects parted: each region of a threshold is cut into the
// objects it holds, judged by its shape alone, by lines of background one
// pixel wide, so that each object is a 4-connected region of its own.
//
//   split_regions   every region of a mask parted
//
// An object is a maximum of the exact Euclidean distance to the
// background that stands out by 0.7 pixel or more from where its pixels
// near the top first reach a higher one. Each pixel climbs to its highest
// neighbour until a maximum, a diagonal neighbour only through a pixel
// beside both, so that no climb leaves its region and each region is
// parted as if it were alone in the picture; a maximum that is no
// object's goes on from the higher pixel it reaches, so every pixel ends
// at an object, and the pixels that end at one are its piece. Where two
// pieces meet side by side, a pixel of one of them becomes line. A piece
// whose outline still shows two concave points facing each other, where
// two round outlines meet (a small disc half inside a larger one makes no
// maximum of its own), is cut along the line between them, where each
// side keeps a round part.
//
// In the literature's words: the markers are the h-maxima (h = 0.7) of
// the Euclidean distance transform, and the pieces a watershed of it by
// steepest ascent, with watershed lines 4-connected between basins; the
// notch cuts are a concavity-based split of what the markers miss. This
// program's words for the steps: a pixel "climbs" to its steepest-ascent
// neighbour, a maximum that is no marker "drains" into the higher pixel
// it reaches, and a pixel is "settled" once it knows its marker's basin.
//
// The distance map, the climbs, the pieces and the lines are each one
// pass over the whole picture in strips side by side, so that one large
// region keeps every thread as busy as many small ones; the maxima are
// judged, and the small pieces cut at their notches, side by side too.
// Maxima on a wide plateau (the teeth of a comb one pixel wide) are judged
// after the others, by floods that never take a pixel twice, so that the
// parting stays linear in the pixels however flat the regions.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// What parting a picture's regions takes at most per pixel of it: its
// distance map and where each pixel climbs (4 bytes each); its maxima,
// which a speckled mask may make of half its pixels, with where each
// leads (8 bytes each); a bit a pixel for each of up to 16 pieces of the
// maxima judged side by side; and, where maxima share a wide plateau,
// which of them took each pixel (4 bytes).
constexpr std::uint64_t SPLIT_BYTES_PER_PIXEL = 20;

// Parts the regions of `mask` (CV_8UC1, object nonzero; 4-connected
// regions) in place, in `strips` strips side by side (strips.h):
// each line pixel is set to 0, and its place added to `lines` where given, in
// no particular order. Pieces of `min_area` pixels or fewer, which are no
// objects, are not cut at their notches. Returns the memory its distance
// map took, whole numbers in one row of at least the mask's pixels
// (CV_32SC1, their values unset), for the labelling after it to write
// into and then keep (map_memory.h), rather than take memory fresh from
// the system, which clears it.
cv::Mat split_regions(cv::Mat& mask, std::int64_t min_area, int strips,
                      std::vector<cv::Point>* lines = nullptr);

}  // namespace objcount
