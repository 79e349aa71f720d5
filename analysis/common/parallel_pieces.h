#pragma once
// Work cut into pieces that run side by side. The library's own parallel
// loop runs one loop at a time in the whole process: a loop begun while
// another runs, on any thread, runs on its calling thread alone. So where
// the program puts a runner of its own in place (threads/library_loops.h),
// pieces run through it, and several analyses can each have their share
// of the threads at once; without one, through the library's loop.
//
//   set_piece_runner   the runner from now on (nullptr: the library's)
//   for_each_piece     work(first, end) for pieces that cover `range`
//                      between them, side by side

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>

namespace objcount {

// Runs body(first, end, data) over pieces first .. end - 1 of 0 ..
// pieces - 1, each piece once, on whichever threads it has; returns when
// all are done, rethrowing a failure of one.
using PieceBody = void (*)(int first, int end, void* data);
using PieceRunner = void (*)(int pieces, PieceBody body, void* data);

void set_piece_runner(PieceRunner chosen);
PieceRunner piece_runner();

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
  const PieceRunner runner = piece_runner();
  if (runner == nullptr) {
    cv::parallel_for_(
        cv::Range(0, pieces),
        [&](const cv::Range& some) {
          cut.work(cut.at(some.start), cut.at(some.end));
        },
        pieces);
    return;
  }
  runner(
      pieces,
      [](int first, int end, void* data) {
        const Cut& of = *static_cast<const Cut*>(data);
        of.work(of.at(first), of.at(end));
      },
      const_cast<Cut*>(&cut));
}

}  // namespace objcount
