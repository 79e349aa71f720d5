#pragma once
// A level chosen from the picture itself, by Otsu's method.
//
//   otsu_threshold   the red value t of largest between-class variance
//   otsu_level       the level that makes red above t object (or, for
//                    dark objects, red of t or less)

#include <optional>

#include "analysis/levels/binarise.h"

namespace objcount {

// The t that parts the histogram into red 0 .. t and red t + 1 .. 255 with
// the largest variance between the two parts, the smallest such t on ties,
// computed as OpenCV's THRESH_OTSU computes it, so that the level agrees
// with that of any tool built on it. Over 65536 values (a 16-bit
// picture), from whole sums, so that no rounding moves a tie. Nothing when the
// histogram holds fewer than two red values: there is nothing to separate.
std::optional<int> otsu_threshold(const ValueHistogram& histogram);

// The level in force for a picture with this histogram: object above t,
// or at t and below for dark objects; no object at all where there is
// nothing to separate.
ObjectLevel otsu_level(const ValueHistogram& histogram, bool dark);

}  // namespace objcount
