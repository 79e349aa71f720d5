#include "threads/library_loops.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include <opencv2/core/parallel/parallel_backend.hpp>

namespace objcount {

namespace {

using LoopBody = cv::parallel::ParallelForAPI::FN_parallel_for_body_cb_t;

// One loop's pieces, taken one at a time by whichever thread comes next;
// the loop is over once every piece taken is done.
struct Loop {
  int pieces = 0;
  LoopBody body = nullptr;
  void* data = nullptr;
  std::atomic<int> next{0};
  std::mutex lock;
  std::condition_variable all_done;
  int done = 0;
  std::exception_ptr failure;
};

void take_pieces(Loop& loop) {
  for (;;) {
    const int piece = loop.next.fetch_add(1);
    if (piece >= loop.pieces) return;
    std::exception_ptr failure;
    try {
      loop.body(piece, piece + 1, loop.data);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> held(loop.lock);
    if (failure && !loop.failure) loop.failure = failure;
    if (++loop.done == loop.pieces) loop.all_done.notify_all();
  }
}

std::atomic<ThreadPool*> loops_pool{nullptr};
std::atomic<int> loop_threads{1};

// The library's interface for a parallel backend is a class of its own.
struct PoolLoops final : cv::parallel::ParallelForAPI {
  void parallel_for(int pieces, LoopBody body, void* data) override {
    ThreadPool* pool = loops_pool.load();
    const int helpers =
        pool == nullptr
            ? 0
            : std::min({pieces - 1, pool_threads(*pool), loop_threads - 1});
    if (helpers <= 0) {
      body(0, pieces, data);
      return;
    }
    auto loop = std::make_shared<Loop>();
    loop->pieces = pieces;
    loop->body = body;
    loop->data = data;
    for (int k = 0; k < helpers; ++k) {
      // A helper that comes once every piece is taken finds nothing to do;
      // it never touches the body then, which is gone with this call.
      run_in_pool(*pool, task_of([loop] { take_pieces(*loop); }),
                  Priority::first);
    }
    take_pieces(*loop);
    std::unique_lock<std::mutex> held(loop->lock);
    loop->all_done.wait(held, [&] { return loop->done == loop->pieces; });
    if (loop->failure) std::rethrow_exception(loop->failure);
  }
  int getThreadNum() const override { return pool_thread_index(); }
  int getNumThreads() const override {
    const ThreadPool* pool = loops_pool.load();
    return pool == nullptr
               ? 1
               : std::min(pool_threads(*pool) + 1, loop_threads.load());
  }
  int setNumThreads(int) override { return getNumThreads(); }
  const char* getName() const override { return "objcount"; }
};

}  // namespace

void run_library_loops_in(ThreadPool* pool, int threads) {
  static const bool installed = [] {
    cv::parallel::setParallelForBackend(std::make_shared<PoolLoops>(), false);
    return true;
  }();
  (void)installed;
  loop_threads.store(std::max(threads, 1));
  loops_pool.store(pool);
}

}  // namespace objcount
