#include "analysis/labelling/labelling.h"

#include <algorithm>
#include <cstdint>

#include "analysis/common/abandoning.h"
#include "analysis/common/image_conventions.h"
#include "analysis/labelling/region_fill.h"

namespace objcount {

namespace {

using namespace region_fill;

// A run no longer wanted is given up within this many rows.
constexpr int ROWS_BETWEEN_LOOKS = 256;

// Fills the region whose first pixel in scan order is (i, j) and whose run
// on row i ends before column `end`; returns its area. A small region is
// erased again.
std::int64_t fill_and_measure(cv::Mat& image, int i, int j, int end,
                              std::uint8_t value, FillQueue& queue,
                              SmallRegion& small) {
  std::uint8_t* row = image.ptr<std::uint8_t>(i);
  // Nothing of the region lies above or to the left of its first pixel, so
  // with nothing below its run the region is that run: the commonest case
  // in noise, done without a fill.
  if (nothing_below(image, i, j, end)) {
    const int area = end - j;
    set_run(row, j, area, area <= small.min_area ? BACKGROUND : value,
            image.cols);
    return area;
  }
  Fill fill = fill_of(image, UNLABELLED_WORD, value, queue, small);
  const std::int64_t area =
      fill_from_first_pixel(fill, cv::Point(j, i), end - 1);
  if (area <= small.min_area) erase(image, small);
  return area;
}

}  // namespace

// `flatten` inlines the whole fill into the scan: the word searches, the
// span writes and the queue are small functions called per run, and as one
// body the compiler keeps the image's geometry and the queue in registers
// across them.
__attribute__((flatten)) LabellingResult label_components(
    cv::Mat& FinalLabel_image, std::int64_t min_area) {
  int label = FIRST_LABEL;
  std::int64_t largest_area = 0;
  FillQueue queue;
  SmallRegion small(min_area);
  const int cols = FinalLabel_image.cols;
  const Abandoning abandoning = abandoning_now();
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    if (i % ROWS_BETWEEN_LOOKS == 0) throw_if_abandoned(abandoning);
    std::uint8_t* row = FinalLabel_image.ptr<std::uint8_t>(i);
    // Fills change this row as the scan goes, so each search for the next
    // seed reads the row as it is at that moment.
    for (int j = next_of_source(row, 0, cols, UNLABELLED_WORD); j < cols;
         j = next_of_source(row, j + 1, cols, UNLABELLED_WORD)) {
      const int end = end_of_run(row, j + 1, cols, UNLABELLED_WORD);
      // Labels go up to 254; a region met with 254 regions kept is filled
      // with background, which erases it if small and is the limit if not.
      const auto value =
          static_cast<std::uint8_t>(label == LABEL_LIMIT ? BACKGROUND : label);
      const std::int64_t area =
          fill_and_measure(FinalLabel_image, i, j, end, value, queue, small);
      if (area > min_area) {
        if (label == LABEL_LIMIT) {
          return {LabellingOutcome::limit_reached, label - FIRST_LABEL};
        }
        largest_area = std::max(largest_area, area);
        ++label;
      }
      j = end - 1;
    }
  }
  return {LabellingOutcome::complete, label - FIRST_LABEL, largest_area};
}

}  // namespace objcount
