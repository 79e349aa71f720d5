#include "analysis/labelling.h"

// The fill is a scanline seed fill of the family of Heckbert's ("A Seed
// Fill Algorithm", Graphics Gems, 1990): it sets a whole run of a row at a
// time and keeps, for each filled run, the stretch of the next row up or
// down that is still to be searched. Heckbert keeps those stretches on a
// stack; here they wait in a first-in first-out queue, so the fill spreads
// from its seed as a front a row or so deep: few stretches wait at any time
// and the image is visited nearly in row order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/image_conventions.h"
#include "analysis/word_bytes.h"

namespace objcount {

namespace {

// A row still to be searched while filling a region: row `row + dy`,
// between the columns `left` and `right` of a filled span on `row`.
struct FillSegment {
  int row;
  int left;
  int right;
  int dy;
};

// The rows still to be searched, first in first out, in a ring whose size
// is a power of two (or zero before the first segment).
struct FillQueue {
  std::vector<FillSegment> ring;
  std::size_t head = 0;
  std::size_t count = 0;
};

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

// Runs are found eight pixels at a time: in the complement of eight label
// bytes, unlabelled pixels (255) are the zero bytes.
std::uint64_t complement_of_eight(const std::uint8_t* pixels) {
  return ~load_word(pixels);
}

// The first column from x on, below `end`, that is not unlabelled; `end`
// if there is none.
int end_of_run(const std::uint8_t* pixels, int x, int end) {
  for (; x + 8 <= end; x += 8) {
    const std::uint64_t others = complement_of_eight(pixels + x);
    if (others != 0) return x + first_nonzero_byte(others);
  }
  while (x < end && pixels[x] == UNLABELLED_OBJECT) ++x;
  return x;
}

// The first column of the run of unlabelled pixels that reaches column x.
int start_of_run(const std::uint8_t* pixels, int x) {
  for (; x >= 8; x -= 8) {
    const std::uint64_t others = complement_of_eight(pixels + x - 8);
    if (others != 0) return x - 8 + last_nonzero_byte(others) + 1;
  }
  while (x > 0 && pixels[x - 1] == UNLABELLED_OBJECT) --x;
  return x;
}

// The first unlabelled column from x on, below `end`; `end` if none.
int next_unlabelled(const std::uint8_t* pixels, int x, int end) {
  for (; x + 8 <= end; x += 8) {
    const std::uint64_t unlabelled =
        first_zero_byte_marker(complement_of_eight(pixels + x));
    if (unlabelled != 0) return x + first_nonzero_byte(unlabelled);
  }
  while (x < end && pixels[x] != UNLABELLED_OBJECT) ++x;
  return x;
}

// Sets `length` pixels from column `left` on to `value`.
void set_run(std::uint8_t* pixels, int left, int length, std::uint8_t value,
             int cols) {
  if (length < 8 && left + 8 <= cols) {
    // Most runs in noise are short: one word written back, with only the
    // run's bytes changed, is cheaper than a call to set them.
    const std::uint64_t run_bytes = first_bytes(length);
    const std::uint64_t word = (load_word(pixels + left) & ~run_bytes) |
                               (value * EVERY_BYTE_ONE & run_bytes);
    store_word(pixels + left, word);
  } else {
    std::memset(pixels + left, value, static_cast<std::size_t>(length));
  }
}

// One fill of the region of unlabelled pixels around a seed. The image's
// geometry is copied in, so that the byte writes of the fill cannot make
// the compiler read it again after each one.
struct Fill {
  std::uint8_t* data;
  std::size_t step;
  int rows;
  int cols;
  std::uint8_t value;
  FillQueue& pending;
  SmallRegion& small;
  std::int64_t area = 0;

  std::uint8_t* row(int y) const {
    return data + step * static_cast<std::size_t>(y);
  }
};

// Doubles the ring, keeping the waiting segments in order.
void grow(FillQueue& queue) {
  std::vector<FillSegment> larger(
      std::max<std::size_t>(64, 2 * queue.ring.size()));
  const std::size_t mask = queue.ring.size() - 1;
  for (std::size_t k = 0; k < queue.count; ++k) {
    larger[k] = queue.ring[(queue.head + k) & mask];
  }
  queue.ring.swap(larger);
  queue.head = 0;
}

void push_segment(Fill& fill, int row, int left, int right, int dy) {
  const int next = row + dy;
  if (next < 0 || next >= fill.rows) return;
  FillQueue& queue = fill.pending;
  if (queue.count == queue.ring.size()) grow(queue);
  const std::size_t mask = queue.ring.size() - 1;
  queue.ring[(queue.head + queue.count) & mask] = {row, left, right, dy};
  ++queue.count;
}

FillSegment take_segment(FillQueue& queue) {
  const FillSegment s = queue.ring[queue.head];
  queue.head = (queue.head + 1) & (queue.ring.size() - 1);
  --queue.count;
  return s;
}

// Sets columns left..right of the row to the fill value and counts them.
void fill_span(Fill& fill, std::uint8_t* pixels, int row, int left, int right) {
  set_run(pixels, left, right - left + 1, fill.value, fill.cols);
  fill.area += right - left + 1;
  if (fill.area <= MIN_AREA) {
    fill.small.spans[fill.small.count++] = {row, left, right};
  }
}

// Fills every run of unlabelled pixels on the segment's row that touches
// columns left..right, queueing the rows beyond it and, where a run reaches
// past the segment, the stretch of the row it came from that lies beyond.
void fill_segment(Fill& fill, const FillSegment s) {
  const int y = s.row + s.dy;
  std::uint8_t* pixels = fill.row(y);
  const int end = s.right + 1;
  int x = next_unlabelled(pixels, s.left, end);
  while (x < end) {
    // Only a run met at the segment's first column can start further left;
    // any other follows a pixel of the segment that is not unlabelled.
    const int left = x == s.left ? start_of_run(pixels, x) : x;
    const int right = end_of_run(pixels, x + 1, fill.cols) - 1;
    fill_span(fill, pixels, y, left, right);
    push_segment(fill, y, left, right, s.dy);
    if (left < s.left - 1) push_segment(fill, y, left, s.left - 2, -s.dy);
    if (right > s.right + 1) push_segment(fill, y, s.right + 2, right, -s.dy);
    x = next_unlabelled(pixels, right + 2, end);
  }
}

// Scanline fill of the 4-connected region of unlabelled pixels around
// `seed` with `value` (never UNLABELLED_OBJECT itself). Returns the area and
// records the spans while the area is at most MIN_AREA.
std::int64_t fill_region(cv::Mat& image, cv::Point seed, int right,
                         std::uint8_t value, FillQueue& pending,
                         SmallRegion& small) {
  Fill fill{image.data, image.step[0], image.rows, image.cols,
            value,      pending,       small};
  small.count = 0;
  pending.head = 0;
  pending.count = 0;
  // The seed is its region's first pixel in scan order: its span starts
  // there and nothing of the region lies on the rows above.
  fill_span(fill, fill.row(seed.y), seed.y, seed.x, right);
  push_segment(fill, seed.y, seed.x, right, 1);
  while (pending.count != 0) fill_segment(fill, take_segment(pending));
  return fill.area;
}

void erase(cv::Mat& image, const SmallRegion& small) {
  for (int s = 0; s < small.count; ++s) {
    const Span& span = small.spans[s];
    std::uint8_t* pixels = image.ptr<std::uint8_t>(span.row);
    for (int x = span.left; x <= span.right; ++x) pixels[x] = BACKGROUND;
  }
}

// True when no unlabelled pixel lies below columns left..end-1 of row i.
bool nothing_below(const cv::Mat& image, int i, int left, int end) {
  return i + 1 == image.rows ||
         next_unlabelled(image.ptr<std::uint8_t>(i + 1), left, end) == end;
}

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
    set_run(row, j, area, area <= MIN_AREA ? BACKGROUND : value, image.cols);
    return area;
  }
  const std::int64_t area =
      fill_region(image, cv::Point(j, i), end - 1, value, queue, small);
  if (area <= MIN_AREA) erase(image, small);
  return area;
}

}  // namespace

// `flatten` inlines the whole fill into the scan: the word searches, the
// span writes and the queue are small functions called per run, and as one
// body the compiler keeps the image's geometry and the queue in registers
// across them.
__attribute__((flatten)) LabellingResult label_components(
    cv::Mat& FinalLabel_image) {
  int label = FIRST_LABEL;
  FillQueue queue;
  SmallRegion small;
  const int cols = FinalLabel_image.cols;
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    std::uint8_t* row = FinalLabel_image.ptr<std::uint8_t>(i);
    // Fills change this row as the scan goes, so each search for the next
    // seed reads the row as it is at that moment.
    for (int j = next_unlabelled(row, 0, cols); j < cols;
         j = next_unlabelled(row, j + 1, cols)) {
      const int end = end_of_run(row, j + 1, cols);
      // Labels go up to 254; a region met with 254 regions kept is filled
      // with background, which erases it if small and is the limit if not.
      const auto value =
          static_cast<std::uint8_t>(label == LABEL_LIMIT ? BACKGROUND : label);
      const std::int64_t area =
          fill_and_measure(FinalLabel_image, i, j, end, value, queue, small);
      if (area > MIN_AREA) {
        if (label == LABEL_LIMIT) {
          return {LabellingOutcome::limit_reached, label - FIRST_LABEL};
        }
        ++label;
      }
      j = end - 1;
    }
  }
  return {LabellingOutcome::complete, label - FIRST_LABEL};
}

}  // namespace objcount
