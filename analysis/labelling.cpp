#include "analysis/labelling.h"

#include <cstdint>
#include <cstring>

#include "analysis/image_conventions.h"

namespace objcount {

namespace {

// One horizontal run of a region's pixels: row, first and last column.
struct Span {
  int row;
  int left;
  int right;
};

// The spans of a region while it is still small enough to be erased. Every
// span holds at least one pixel, so MIN_AREA spans are always enough.
struct SmallRegion {
  int count = 0;
  Span spans[MIN_AREA];
};

// Pushes one seed for each run of unlabelled pixels in columns left..right
// of the given row. A run reaching past either end is followed when its seed
// is taken.
void queue_runs(const std::uint8_t* row, int y, int left, int right,
                std::vector<cv::Point>& pending) {
  for (int j = left; j <= right; ++j) {
    if (row[j] != UNLABELLED_OBJECT) continue;
    pending.emplace_back(j, y);
    while (j < right && row[j + 1] == UNLABELLED_OBJECT) ++j;
  }
}

// Scanline fill of the 4-connected region of unlabelled pixels around
// `seed` with `value` (never UNLABELLED_OBJECT itself). Returns the area and
// records the spans while the area is at most MIN_AREA.
std::int64_t fill_region(cv::Mat& image, cv::Point seed, std::uint8_t value,
                         std::vector<cv::Point>& pending, SmallRegion& small) {
  const int last_row = image.rows - 1;
  const int last_col = image.cols - 1;
  std::int64_t area = 0;
  small.count = 0;
  pending.clear();
  pending.push_back(seed);
  while (!pending.empty()) {
    const cv::Point p = pending.back();
    pending.pop_back();
    std::uint8_t* row = image.ptr<std::uint8_t>(p.y);
    if (row[p.x] != UNLABELLED_OBJECT) continue;
    int left = p.x;
    int right = p.x;
    while (left > 0 && row[left - 1] == UNLABELLED_OBJECT) --left;
    while (right < last_col && row[right + 1] == UNLABELLED_OBJECT) ++right;
    std::memset(row + left, value, right - left + 1);
    area += right - left + 1;
    if (area <= MIN_AREA) small.spans[small.count++] = {p.y, left, right};
    if (p.y > 0) {
      queue_runs(image.ptr<std::uint8_t>(p.y - 1), p.y - 1, left, right,
                 pending);
    }
    if (p.y < last_row) {
      queue_runs(image.ptr<std::uint8_t>(p.y + 1), p.y + 1, left, right,
                 pending);
    }
  }
  return area;
}

void erase(cv::Mat& image, const SmallRegion& small) {
  for (int s = 0; s < small.count; ++s) {
    const Span& span = small.spans[s];
    std::memset(image.ptr<std::uint8_t>(span.row) + span.left, BACKGROUND,
                span.right - span.left + 1);
  }
}

// The seed is its region's first pixel in scan order, so nothing of the
// region lies to its left or above it. With neither its right nor its lower
// neighbour unlabelled, it is a region of one pixel: the commonest case in
// noise, handled without a fill.
bool is_lone_pixel(const cv::Mat& image, int i, int j) {
  const std::uint8_t* row = image.ptr<std::uint8_t>(i);
  const bool right = j + 1 < image.cols && row[j + 1] == UNLABELLED_OBJECT;
  const bool below = i + 1 < image.rows &&
                     image.ptr<std::uint8_t>(i + 1)[j] == UNLABELLED_OBJECT;
  return !right && !below;
}

}  // namespace

LabellingOutcome label_components(cv::Mat& FinalLabel_image,
                                  std::uint8_t& label, FillStack& stack) {
  label = FIRST_LABEL;
  SmallRegion small;
  const int cols = FinalLabel_image.cols;
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    std::uint8_t* row = FinalLabel_image.ptr<std::uint8_t>(i);
    // Fills change this row as the scan goes, so each search for the next
    // seed reads the row as it is at that moment.
    for (int j = 0; j < cols; ++j) {
      const void* found = std::memchr(row + j, UNLABELLED_OBJECT, cols - j);
      if (found == nullptr) break;
      j = static_cast<int>(static_cast<const std::uint8_t*>(found) - row);
      if (is_lone_pixel(FinalLabel_image, i, j)) {
        row[j] = BACKGROUND;
        continue;
      }
      // Labels go up to 254; a region met with 254 regions kept is filled
      // with background, which erases it if small and is the limit if not.
      const std::uint8_t value = label == LABEL_LIMIT ? BACKGROUND : label;
      const std::int64_t area = fill_region(FinalLabel_image, cv::Point(j, i),
                                            value, stack.pending, small);
      if (area <= MIN_AREA) {
        erase(FinalLabel_image, small);
      } else if (label == LABEL_LIMIT) {
        return LabellingOutcome::limit_reached;
      } else {
        ++label;
      }
    }
  }
  return LabellingOutcome::complete;
}

}  // namespace objcount
