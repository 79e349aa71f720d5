#pragma once
// The scanline seed fill both labellings use: the one pass over a whole
// image and the pass over each horizontal strip of it. Everything here is
// inline, so that each pass compiles the fill into its own scan.
//
// The fill is of the family of Heckbert's ("A Seed Fill Algorithm",
// Graphics Gems, 1990): it sets a whole run of a row at a time and keeps,
// for each filled run, the stretch of the next row up or down that is
// still to be searched. Heckbert keeps those stretches on a stack; here
// they wait in a first-in first-out queue, so the fill spreads from its
// seed as a front a row or so deep: few stretches wait at any time and the
// image is visited nearly in row order.
//
// A fill replaces one value (`source`, in every byte of `source_word`) by
// another in the 4-connected region around its seed, counts the region's
// pixels and notes its spans while it is still small enough to be erased.
// Filling a strip, it also notes the runs that lie on the strip's first and
// last rows, where the region may go on in the strips beside.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/common/word_bytes.h"

namespace objcount {
namespace region_fill {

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

// The spans of a region while it is still small enough to be erased:
// while its area is at most `min_area`. Every span holds at least one
// pixel, so the spans of a region of the default smallest area always fit
// the first ones, held in place; a larger smallest area keeps the rest in
// a vector.
struct SmallRegion {
  explicit SmallRegion(std::int64_t min_area_pixels = MIN_AREA)
      : min_area(min_area_pixels) {}
  std::int64_t min_area;
  std::size_t count = 0;
  Span first[MIN_AREA];
  std::vector<Span> more;

  void clear() {
    count = 0;
    more.clear();
  }
  void note(const Span& span) {
    if (count < std::size(first)) {
      first[count] = span;
    } else {
      more.push_back(span);
    }
    ++count;
  }
  const Span& operator[](std::size_t s) const {
    return s < std::size(first) ? first[s] : more[s - std::size(first)];
  }
};

// A run of a region on a strip's first or last row.
struct BorderRun {
  int left;
  int right;
  int region;  // the strip's own number for the region
};

// The runs on a strip's first and last rows, in the order filled.
struct BorderRuns {
  std::vector<BorderRun> top;
  std::vector<BorderRun> bottom;
};

// The value in every byte of a word.
constexpr std::uint64_t word_of(std::uint8_t value) {
  return value * EVERY_BYTE_ONE;
}

// Unlabelled object pixels, the source of every fill but the strips' last.
constexpr std::uint64_t UNLABELLED_WORD = word_of(UNLABELLED_OBJECT);

// The first column from x on, below `end`, that does not hold the source
// value; `end` if there is none. In a word XORed with the source word, the
// source's pixels are the zero bytes.
inline int end_of_run(const std::uint8_t* pixels, int x, int end,
                      std::uint64_t source) {
  for (; x + 8 <= end; x += 8) {
    const std::uint64_t others = load_word(pixels + x) ^ source;
    if (others != 0) return x + first_nonzero_byte(others);
  }
  const auto value = static_cast<std::uint8_t>(source);
  while (x < end && pixels[x] == value) ++x;
  return x;
}

// The first column of the run of source pixels that reaches column x.
inline int start_of_run(const std::uint8_t* pixels, int x,
                        std::uint64_t source) {
  for (; x >= 8; x -= 8) {
    const std::uint64_t others = load_word(pixels + x - 8) ^ source;
    if (others != 0) return x - 8 + last_nonzero_byte(others) + 1;
  }
  const auto value = static_cast<std::uint8_t>(source);
  while (x > 0 && pixels[x - 1] == value) --x;
  return x;
}

// The first source column from x on, below `end`; `end` if none.
inline int next_of_source(const std::uint8_t* pixels, int x, int end,
                          std::uint64_t source) {
  for (; x + 8 <= end; x += 8) {
    const std::uint64_t found =
        first_zero_byte_marker(load_word(pixels + x) ^ source);
    if (found != 0) return x + first_nonzero_byte(found);
  }
  const auto value = static_cast<std::uint8_t>(source);
  while (x < end && pixels[x] != value) ++x;
  return x;
}

// Sets `length` pixels from column `left` on to `value`.
inline void set_run(std::uint8_t* pixels, int left, int length,
                    std::uint8_t value, int cols) {
  if (length < 8 && left + 8 <= cols) {
    // Most runs in noise are short: one word written back, with only the
    // run's bytes changed, is cheaper than a call to set them.
    const std::uint64_t run_bytes = first_bytes(length);
    const std::uint64_t word =
        (load_word(pixels + left) & ~run_bytes) | (word_of(value) & run_bytes);
    store_word(pixels + left, word);
  } else {
    std::memset(pixels + left, value, static_cast<std::size_t>(length));
  }
}

// One fill of the region of source pixels around a seed. The image's
// geometry is copied in, so that the byte writes of the fill cannot make
// the compiler read it again after each one. Built by fill_of or
// strip_fill_of.
struct Fill {
  std::uint8_t* data;
  std::size_t step;
  int rows;
  int cols;
  std::uint64_t source;
  std::uint8_t value;
  FillQueue& pending;
  SmallRegion& small;
  std::int64_t min_area;
  // Filling a strip: where its runs on the border rows are noted, which
  // rows those are (-1: none) and the number they are noted with.
  BorderRuns* borders = nullptr;
  int top_border = -1;
  int bottom_border = -1;
  int region = 0;
  std::int64_t area = 0;
  // How far the region reaches: its leftmost and rightmost columns and
  // its last row, for the rule that leaves out regions on the border.
  int leftmost = 0;
  int rightmost = 0;
  int last_row = 0;

  std::uint8_t* row(int y) const {
    return data + step * static_cast<std::size_t>(y);
  }
};

// A fill of the whole of `image`, noting no border runs.
inline Fill fill_of(cv::Mat& image, std::uint64_t source, std::uint8_t value,
                    FillQueue& pending, SmallRegion& small) {
  return Fill{image.data, image.step[0], image.rows, image.cols,    source,
              value,      pending,       small,      small.min_area};
}

// Where a strip's fill notes the runs on the strip's border rows.
struct StripBorders {
  BorderRuns& runs;
  bool top_is_border;
  bool bottom_is_border;
  int region;  // the strip's own number for the region being filled
};

// A fill of the strip `labels` that notes the region's runs on whichever of
// its first and last rows border another strip.
inline Fill strip_fill_of(cv::Mat& labels, std::uint64_t source,
                          std::uint8_t value, FillQueue& pending,
                          SmallRegion& small, const StripBorders& borders) {
  Fill fill = fill_of(labels, source, value, pending, small);
  fill.borders = &borders.runs;
  fill.top_border = borders.top_is_border ? 0 : -1;
  fill.bottom_border = borders.bottom_is_border ? labels.rows - 1 : -1;
  fill.region = borders.region;
  return fill;
}

// Doubles the ring, keeping the waiting segments in order.
inline void grow(FillQueue& queue) {
  std::vector<FillSegment> larger(
      std::max<std::size_t>(64, 2 * queue.ring.size()));
  const std::size_t mask = queue.ring.size() - 1;
  for (std::size_t k = 0; k < queue.count; ++k) {
    larger[k] = queue.ring[(queue.head + k) & mask];
  }
  queue.ring.swap(larger);
  queue.head = 0;
}

inline void push_segment(Fill& fill, int row, int left, int right, int dy) {
  const int next = row + dy;
  if (next < 0 || next >= fill.rows) return;
  FillQueue& queue = fill.pending;
  if (queue.count == queue.ring.size()) grow(queue);
  const std::size_t mask = queue.ring.size() - 1;
  queue.ring[(queue.head + queue.count) & mask] = {row, left, right, dy};
  ++queue.count;
}

inline FillSegment take_segment(FillQueue& queue) {
  const FillSegment s = queue.ring[queue.head];
  queue.head = (queue.head + 1) & (queue.ring.size() - 1);
  --queue.count;
  return s;
}

// Notes a run on the strip's first or last row.
inline void note_border_run(Fill& fill, int row, int left, int right) {
  if (row == fill.top_border) {
    fill.borders->top.push_back({left, right, fill.region});
  }
  if (row == fill.bottom_border) {
    fill.borders->bottom.push_back({left, right, fill.region});
  }
}

// Sets columns left..right of the row to the fill value and counts them.
inline void fill_span(Fill& fill, std::uint8_t* pixels, int row, int left,
                      int right) {
  set_run(pixels, left, right - left + 1, fill.value, fill.cols);
  fill.area += right - left + 1;
  fill.leftmost = std::min(fill.leftmost, left);
  fill.rightmost = std::max(fill.rightmost, right);
  fill.last_row = std::max(fill.last_row, row);
  if (fill.area <= fill.min_area) fill.small.note({row, left, right});
  if (fill.borders != nullptr) note_border_run(fill, row, left, right);
}

// Fills every run of source pixels on the segment's row that touches
// columns left..right, queueing the rows beyond it and, where a run reaches
// past the segment, the stretch of the row it came from that lies beyond.
inline void fill_segment(Fill& fill, const FillSegment s) {
  const int y = s.row + s.dy;
  std::uint8_t* pixels = fill.row(y);
  const int end = s.right + 1;
  int x = next_of_source(pixels, s.left, end, fill.source);
  while (x < end) {
    // Only a run met at the segment's first column can start further left;
    // any other follows a pixel of the segment that is not a source pixel.
    const int left = x == s.left ? start_of_run(pixels, x, fill.source) : x;
    const int right = end_of_run(pixels, x + 1, fill.cols, fill.source) - 1;
    fill_span(fill, pixels, y, left, right);
    push_segment(fill, y, left, right, s.dy);
    if (left < s.left - 1) push_segment(fill, y, left, s.left - 2, -s.dy);
    if (right > s.right + 1) push_segment(fill, y, s.right + 2, right, -s.dy);
    x = next_of_source(pixels, right + 2, end, fill.source);
  }
}

// Fills from a seed that is its region's first pixel in scan order: its
// span starts there and ends at `right`, and nothing of the region lies on
// the rows above. Returns the area.
inline std::int64_t fill_from_first_pixel(Fill& fill, cv::Point seed,
                                          int right) {
  fill.small.clear();
  fill.pending.head = 0;
  fill.pending.count = 0;
  fill.leftmost = seed.x;
  fill.rightmost = right;
  fill.last_row = seed.y;
  fill_span(fill, fill.row(seed.y), seed.y, seed.x, right);
  push_segment(fill, seed.y, seed.x, right, 1);
  while (fill.pending.count != 0) {
    fill_segment(fill, take_segment(fill.pending));
  }
  return fill.area;
}

inline void erase(cv::Mat& image, const SmallRegion& small) {
  for (std::size_t s = 0; s < small.count; ++s) {
    const Span& span = small[s];
    std::uint8_t* pixels = image.ptr<std::uint8_t>(span.row);
    for (int x = span.left; x <= span.right; ++x) pixels[x] = BACKGROUND;
  }
}

// True when no unlabelled pixel lies below columns left..end-1 of row i.
inline bool nothing_below(const cv::Mat& image, int i, int left, int end) {
  return i + 1 == image.rows ||
         next_of_source(image.ptr<std::uint8_t>(i + 1), left, end,
                        UNLABELLED_WORD) == end;
}

}  // namespace region_fill
}  // namespace objcount
