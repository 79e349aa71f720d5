#pragma once
// Work cut into pieces that run side by side.
//
//   for_each_piece   work(first, end) for pieces that cover `range`
//                    between them, side by side
//
// The pieces run as a loop of the program's own on the run's pool, where
// there is one (threads/library_loops.h): the library's own parallel loop
// runs one loop at a time in the whole process, while several analyses
// each have their share of the pool's threads at once. Without a pool
// (the tests, the benchmarks) they run through the library's loop.

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>

#include "threads/library_loops.h"

namespace objcount {

// `range` cut into `pieces` pieces (at most one an element), as evenly as
// they go.
template <typename Work>
void for_each_piece(const cv::Range& range, int pieces, const Work& work) {
  const int count = range.size();
  if (count <= 0) return;
  pieces = std::max(1, std::min(pieces, count));
  struct Cut {
    const Work& work;
    cv::Range range;
    int pieces;
    int at(int piece) const {
      return range.start +
             static_cast<int>(std::int64_t{range.size()} * piece / pieces);
    }
  };
  const Cut cut{work, range, pieces};
  run_own_loop_on_pool(
      pieces,
      [](int first, int end, void* data) {
        const Cut& of = *static_cast<const Cut*>(data);
        of.work(of.at(first), of.at(end));
      },
      const_cast<Cut*>(&cut));
}

}  // namespace objcount
