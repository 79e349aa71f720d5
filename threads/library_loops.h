#pragma once
// The library's parallel loops (cv::parallel_for_) run on the run's pool
// instead of threads the library would make for itself: a thread that
// cannot be made is then one thread fewer, never an end of the process, and
// every thread of the run is joined where the run can see it.
//
//   run_library_loops_in   from now on the loops share their work out over
//                          `pool`, on `threads` threads at most unless the
//                          calling thread chose its own (LoopThreads), the
//                          calling thread taking its part; with nullptr,
//                          each loop runs on its calling thread alone.
//                          First called before any other thread uses the
//                          library
//   LibraryLoopsInPool     the same for as long as it lives; once it is
//                          gone, loops run on their calling thread again
//   LoopThreads            the library's loops this thread starts take
//                          `threads` threads at most, its own among them,
//                          for as long as it lives; its own loops take as
//                          many at least, where they have the pieces
//   run_own_loop_on_pool   a loop of the program's own on the pool. The
//                          library runs one of its loops at a time in the
//                          whole process, while loops of the program's own
//                          started on several threads at once each take
//                          their share; since their pieces keep nothing by
//                          thread number, they also take threads past the
//                          caller's count, so that threads another analysis
//                          leaves idle, between its loops or once it is
//                          done, help this one. Without a pool, it runs
//                          through the library's loop
//
// Within a loop, the library's thread number is the thread's place in that
// loop (0 for the caller, 1 up for the pool's threads helping it), always
// below the thread count the thread is told, so that state the library
// keeps per thread, sized by the one and indexed by the other, fits. A
// helper of a loop of the program's own is told that loop's count.

#include "threads/pool.h"

namespace objcount {

void run_library_loops_in(ThreadPool* pool, int threads = 1 << 20);

struct LibraryLoopsInPool {
  LibraryLoopsInPool(ThreadPool* pool, int threads);
  ~LibraryLoopsInPool();
  LibraryLoopsInPool(const LibraryLoopsInPool&) = delete;
  LibraryLoopsInPool& operator=(const LibraryLoopsInPool&) = delete;
};

// Runs body(first, end, data) over pieces 0 .. pieces - 1 on the calling
// thread and the pool's threads, at least as many as the calling thread's
// cap where the pieces and threads are there, more where they are free;
// rethrows the first failure of a piece.
void run_own_loop_on_pool(int pieces,
                          void (*body)(int first, int end, void* data),
                          void* data);

struct LoopThreads {
  explicit LoopThreads(int threads);
  ~LoopThreads();
  LoopThreads(const LoopThreads&) = delete;
  LoopThreads& operator=(const LoopThreads&) = delete;

 private:
  int before;
};

}  // namespace objcount
