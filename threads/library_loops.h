#pragma once
// The library's parallel loops (cv::parallel_for_) run on the run's pool
// instead of threads the library would make for itself: a thread that
// cannot be made is then one thread fewer, never an end of the process, and
// every thread of the run is joined where the run can see it.
//
//   run_library_loops_in   from now on the loops share their work out over
//                          `pool`, on `threads` threads at most, the calling
//                          thread taking its part; with nullptr, each loop
//                          runs on its calling thread alone. First called
//                          before any other thread uses the library

#include "threads/pool.h"

namespace objcount {

void run_library_loops_in(ThreadPool* pool, int threads = 1 << 20);

}  // namespace objcount
