#include "threads/library_loops.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include <opencv2/core.hpp>
#include <opencv2/core/parallel/parallel_backend.hpp>

namespace objcount {

namespace {

using LoopBody = cv::parallel::ParallelForAPI::FN_parallel_for_body_cb_t;

// One loop's pieces, taken one at a time by whichever thread comes next;
// the loop is over once every piece taken is done.
struct Loop {
  int pieces = 0;
  int threads = 1;  // the caller's cap, which its helpers report too
  LoopBody body = nullptr;
  void* data = nullptr;
  std::atomic<int> next{0};
  std::atomic<int> helpers_begun{0};
  std::mutex lock;
  std::condition_variable all_done;
  int done = 0;
  std::exception_ptr failure;
};

std::atomic<ThreadPool*> loops_pool{nullptr};
std::atomic<int> default_threads{1};

// What the library asks of the calling thread: how many threads its loops
// may take, and which of them it is. 0 for the threads the run's default
// applies to.
thread_local int own_cap = 0;
// 0 on a loop's caller and outside any loop, 1 up on its helpers.
thread_local int slot_in_loop = 0;

int cap_here() { return own_cap > 0 ? own_cap : default_threads.load(); }

// A helper reports the cap and a number of the loop it helps, so that
// per-thread state the library sizes by the one and indexes by the other
// fits.
struct HelpingLoop {
  int cap_before = own_cap;
  int slot_before = slot_in_loop;
  HelpingLoop(int cap, int slot) {
    own_cap = cap;
    slot_in_loop = slot;
  }
  ~HelpingLoop() {
    own_cap = cap_before;
    slot_in_loop = slot_before;
  }
  HelpingLoop(const HelpingLoop&) = delete;
  HelpingLoop& operator=(const HelpingLoop&) = delete;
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

void help(Loop& loop) {
  // Helpers come in any order; numbers past the cap are never handed out,
  // since no more helpers are queued than the cap leaves.
  const HelpingLoop helping(loop.threads, loop.helpers_begun.fetch_add(1) + 1);
  take_pieces(loop);
}

// Queues up to `wanted` helpers; one that cannot be queued (no memory for
// its task) is one helper fewer, as a thread that cannot be made is one
// thread fewer.
void queue_helpers(ThreadPool& pool, const std::shared_ptr<Loop>& loop,
                   int wanted) {
  for (int k = 0; k < wanted; ++k) {
    try {
      // A helper that comes once every piece is taken finds nothing to do;
      // it never touches the body then, which is gone with the loop's call.
      run_in_pool(pool, task_of([loop] { help(*loop); }), Priority::first);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
}

std::shared_ptr<Loop> new_loop(int pieces, LoopBody body, void* data,
                               int threads) {
  std::shared_ptr<Loop> loop;
  try {
    loop = std::make_shared<Loop>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  loop->pieces = pieces;
  loop->threads = threads;
  loop->body = body;
  loop->data = data;
  return loop;
}

// Runs the loop on the calling thread and up to threads - 1 of the pool's.
void run_on_pool(ThreadPool* pool, int threads, int pieces, LoopBody body,
                 void* data) {
  const int helpers =
      pool == nullptr
          ? 0
          : std::min({pieces - 1, pool_threads(*pool), threads - 1});
  std::shared_ptr<Loop> loop =
      helpers > 0 ? new_loop(pieces, body, data, threads) : nullptr;
  if (loop == nullptr) {
    body(0, pieces, data);
    return;
  }
  queue_helpers(*pool, loop, helpers);
  {
    // The caller is number 0 of its loop, even where it is itself helping
    // a loop around this one.
    const HelpingLoop as_caller(own_cap, 0);
    take_pieces(*loop);
  }
  std::unique_lock<std::mutex> held(loop->lock);
  loop->all_done.wait(held, [&] { return loop->done == loop->pieces; });
  if (loop->failure) std::rethrow_exception(loop->failure);
}

}  // namespace

void run_own_loop_on_pool(int pieces, LoopBody body, void* data) {
  ThreadPool* pool = loops_pool.load();
  if (pool == nullptr) {
    cv::parallel_for_(
        cv::Range(0, pieces),
        [&](const cv::Range& some) { body(some.start, some.end, data); },
        pieces);
    return;
  }
  const int free_to_take = std::min(pieces, pool_threads(*pool) + 1);
  run_on_pool(pool, std::max(cap_here(), free_to_take), pieces, body, data);
}

namespace {

// The library's interface for a parallel backend is a class of its own.
struct PoolLoops final : cv::parallel::ParallelForAPI {
  void parallel_for(int pieces, LoopBody body, void* data) override {
    run_on_pool(loops_pool.load(), cap_here(), pieces, body, data);
  }
  int getThreadNum() const override { return slot_in_loop; }
  int getNumThreads() const override {
    const ThreadPool* pool = loops_pool.load();
    return pool == nullptr ? 1 : std::min(pool_threads(*pool) + 1, cap_here());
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
  default_threads.store(std::max(threads, 1));
  loops_pool.store(pool);
}

LibraryLoopsInPool::LibraryLoopsInPool(ThreadPool* pool, int threads) {
  run_library_loops_in(pool, threads);
}

LibraryLoopsInPool::~LibraryLoopsInPool() { run_library_loops_in(nullptr); }

LoopThreads::LoopThreads(int threads) : before(own_cap) {
  own_cap = std::max(threads, 1);
}

LoopThreads::~LoopThreads() { own_cap = before; }

}  // namespace objcount
