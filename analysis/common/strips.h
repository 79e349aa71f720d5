#pragma once
// A picture cut into horizontal strips that are worked on side by side.
//
//   strips_for          how many strips a picture is cut into for so many
//                       threads
//   strips_over         how many of those asked for a picture can have
//   rows_of_strip       the rows of one strip
//   for_each_strip      a pass over every strip, side by side
//   strips_for_tables   how many strips may each keep a table of every
//                       label, within a bound on their memory

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

#include "analysis/common/abandoning.h"
#include "analysis/common/parallel_pieces.h"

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

// The tables that strips keep of every label take at most this much
// memory together; beyond it, fewer strips.
constexpr std::size_t STRIP_TABLES_BYTES = std::size_t{64} << 20;

int strips_for_tables(int strips, std::size_t labels,
                      std::size_t bytes_per_label);

}  // namespace objcount
