#pragma once
// The threshold and the labelling of one picture in horizontal strips at
// once, with the same label image as the one pass over the whole picture.
//
//   strips_for        how many strips a picture is cut into for so many
//                     threads
//   label_in_strips   thresholds and labels the strips side by side, then
//                     joins the regions that cross strip borders
//
// Each strip is thresholded and labelled on its own: a region wholly inside
// it is measured and, when small, erased at once, as in the one pass. A
// region that reaches the strip's first or last row may go on in the strip
// beside, so it is kept, with the runs it has on those rows. The runs of
// facing rows that touch join their regions (a union-find in which the
// region met first in scan order stands for the whole). The joined regions
// are then numbered in the scan order of their first pixels, the small ones
// erased and the 255th kept one is the limit, as in the one pass; a last
// pass over each strip writes the numbers.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/abandoning.h"
#include "analysis/binarise.h"
#include "analysis/labelling.h"
#include "analysis/parallel_pieces.h"

namespace objcount {

// Strips are at least this many rows high and hold at least this many
// pixels, so that few regions cross borders and each strip's work
// outweighs handing it to a thread: a small picture is one strip, and
// starts no thread.
constexpr int MIN_STRIP_ROWS = 64;
constexpr int MIN_STRIP_PIXELS = 1 << 18;

// Regions are not spread evenly over a picture: several strips for each
// thread let the threads that finish early take on more.
constexpr int STRIPS_PER_THREAD = 4;

int strips_for(cv::Size picture, int threads);

// The strips a picture of `rows` rows can be cut into, of those asked
// for: at least one, and none without a row. Every function of the
// analysis that takes a number of strips takes any number, and cuts the
// picture into this many.
inline int strips_over(int rows, int strips) {
  return std::clamp(strips, 1, std::max(rows, 1));
}

// Rows top .. bottom-1 of strip s of `strips` over `rows` rows: the strips
// share the rows out evenly, top to bottom.
struct StripRows {
  int top;
  int bottom;
};

// In 64 bits: a picture's rows times a strip's number overflow an int.
inline StripRows rows_of_strip(int rows, int s, int strips) {
  const auto row_at = [&](int k) {
    return static_cast<int>(std::int64_t{rows} * k / strips);
  };
  return {row_at(s), row_at(s + 1)};
}

// Runs pass(s, its rows) for every strip s of `strips` over `rows` rows,
// side by side (parallel_pieces.h).
// An analysis given up (abandoning.h) starts no further strip, and throws
// once the loop is done.
template <typename Pass>
void for_each_strip(int rows, int strips, const Pass& pass) {
  const Abandoning abandoning = abandoning_now();
  for_each_piece(cv::Range(0, strips), strips, [&](int first, int end) {
    for (int s = first; s < end; ++s) {
      if (abandoning.holds()) return;
      pass(s, rows_of_strip(rows, s, strips));
    }
  });
  throw_if_abandoned(abandoning);
}

// Writes FinalLabel_image (one 8-bit channel, the size of Orig_image) as
// threshold_red_plane at `level` and label_components with `min_area`
// would, working on `strip_count` strips side by side, and the first pixel
// of each kept region, in label order. Orig_image may be the label image
// itself, holding the red plane. At the limit the label image is left
// unfinished.
LabellingResult label_in_strips(const cv::Mat& Orig_image,
                                cv::Mat& FinalLabel_image, int strip_count,
                                const RedLevel& level, std::int64_t min_area,
                                std::vector<cv::Point>& first_pixels);

}  // namespace objcount
