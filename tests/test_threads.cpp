// The run's pool of threads: tasks and their outcomes, each thread's own
// number, a thread that cannot be made, and the library's parallel loops
// shared out over the pool.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "failing_allocation.h"
#include "threads/library_loops.h"
#include "threads/pool.h"

namespace objcount {
namespace {

// Holds every caller until `count` have come.
struct Gathering {
  std::mutex lock;
  std::condition_variable changed;
  int count;
  int arrived = 0;
  explicit Gathering(int expected) : count(expected) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> held(lock);
    ++arrived;
    changed.notify_all();
    changed.wait(held, [&] { return arrived >= count; });
  }
};

// Queues `count` tasks that each arrive at `held` and then wait for
// `released`: that many of the pool's threads are busy until then.
void hold_threads(ThreadPool& pool, int count, Gathering& held,
                  const std::shared_future<void>& released) {
  for (int k = 0; k < count; ++k) {
    run_in_pool(pool, task_of([&held, released] {
                  held.arrive_and_wait();
                  released.wait();
                }));
  }
}

PoolHandle pool_of(int threads, MakeThread make = pthread_create) {
  PoolSettings settings;
  settings.threads = threads;
  settings.make_thread = make;
  return make_pool(settings);
}

TEST(Pool, RunsEveryTaskAndGivesItsOutcome) {
  const PoolHandle pool = pool_of(4);
  ASSERT_EQ(pool_threads(*pool), 4);
  std::vector<std::future<int>> outcomes;
  outcomes.reserve(200);
  for (int k = 0; k < 200; ++k) {
    outcomes.push_back(start_in_pool(*pool, [k] { return k * k; }));
  }
  int k = 0;
  for (std::future<int>& outcome : outcomes) {
    EXPECT_EQ(outcome.get(), k * k);
    ++k;
  }
  std::future<int> failed = start_in_pool(
      *pool, []() -> int { throw std::runtime_error("no such thing"); });
  EXPECT_THROW(failed.get(), std::runtime_error);
}

// Each thread has a number of its own, 1 up; a thread of no pool has 0.
TEST(Pool, EachThreadHasANumberOfItsOwn) {
  constexpr int THREADS = 5;
  const PoolHandle pool = pool_of(THREADS);
  Gathering all(THREADS);
  std::vector<std::future<int>> numbers;
  numbers.reserve(THREADS);
  for (int k = 0; k < THREADS; ++k) {
    numbers.push_back(start_in_pool(*pool, [&all] {
      all.arrive_and_wait();  // every thread has one task at once
      return pool_thread_index();
    }));
  }
  std::set<int> seen;
  for (std::future<int>& number : numbers) seen.insert(number.get());
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pool_thread_index(), 0);
}

std::atomic<int> threads_allowed{0};

int make_some_threads(pthread_t* thread, const pthread_attr_t* attributes,
                      void* (*body)(void*), void* argument) {
  if (threads_allowed.fetch_sub(1) <= 0) return EAGAIN;
  return pthread_create(thread, attributes, body, argument);
}

// A thread that cannot be made is one thread fewer; with none at all, each
// task runs on the caller as it is given.
TEST(Pool, AThreadThatCannotBeMadeIsOneFewer) {
  for (const int allowed : {0, 1, 3}) {
    SCOPED_TRACE(allowed);
    threads_allowed = allowed;
    const PoolHandle pool = pool_of(6, make_some_threads);
    ASSERT_EQ(pool_threads(*pool), allowed);
    std::vector<std::future<std::thread::id>> ran_on;
    ran_on.reserve(20);
    for (int k = 0; k < 20; ++k) {
      ran_on.push_back(
          start_in_pool(*pool, [] { return std::this_thread::get_id(); }));
    }
    std::set<std::thread::id> threads;
    for (auto& thread : ran_on) threads.insert(thread.get());
    if (allowed == 0) {
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_EQ(threads.count(std::this_thread::get_id()), 0U);
      EXPECT_LE(threads.size(), static_cast<std::size_t>(allowed));
    }
  }
}

// Work someone waits for goes before the work already queued; a pool that
// is dropped runs what is still queued before its threads are joined.
TEST(Pool, FirstGoesFirstAndNothingQueuedIsLost) {
  std::vector<int> order;
  std::mutex order_lock;
  const auto note = [&](int k) {
    const std::lock_guard<std::mutex> held(order_lock);
    order.push_back(k);
  };
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    PoolHandle pool = pool_of(1);
    std::promise<void> started;
    run_in_pool(*pool, task_of([&, released] {
      started.set_value();
      released.wait();
    }));
    started.get_future().wait();
    for (int k = 1; k <= 3; ++k) {
      run_in_pool(*pool, task_of([&note, k] { note(k); }));
    }
    run_in_pool(*pool, task_of([&note] { note(0); }), Priority::first);
    release.set_value();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// Every piece of a library loop runs once, on the calling thread and the
// pool's; a loop started on a pool thread while every other thread is busy
// ends all the same, on that thread alone; a piece's failure reaches the
// caller.
TEST(LibraryLoops, EveryPieceOnceWhereverThereIsAThread) {
  const PoolHandle pool = pool_of(3);
  run_library_loops_in(pool.get());
  EXPECT_EQ(cv::getNumThreads(), 4);
  std::vector<std::atomic<int>> runs(1000);
  std::set<int> threads;
  std::set<std::pair<int, std::thread::id>> numbered;
  std::mutex threads_lock;
  cv::parallel_for_(cv::Range(0, 1000), [&](const cv::Range& range) {
    {
      const std::lock_guard<std::mutex> held(threads_lock);
      threads.insert(cv::getThreadNum());
      numbered.emplace(cv::getThreadNum(), std::this_thread::get_id());
    }
    for (int k = range.start; k < range.end; ++k) {
      ++runs[static_cast<std::size_t>(k)];
    }
  });
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1);
  // Numbers 0 .. 3, each the number of one thread only.
  EXPECT_GE(*threads.begin(), 0);
  EXPECT_LT(*threads.rbegin(), 4);
  EXPECT_EQ(numbered.size(), threads.size());

  // Two threads held, the third runs a loop.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Gathering held(3);
  hold_threads(*pool, 2, held, released);
  std::future<int> sum = start_in_pool(*pool, [&held] {
    held.arrive_and_wait();
    std::atomic<int> total{0};
    cv::parallel_for_(cv::Range(0, 64), [&](const cv::Range& range) {
      for (int k = range.start; k < range.end; ++k) total += k;
    });
    return total.load();
  });
  EXPECT_EQ(sum.get(), 64 * 63 / 2);
  release.set_value();

  EXPECT_ANY_THROW(
      cv::parallel_for_(cv::Range(0, 50), [](const cv::Range& range) {
        if (range.start <= 25 && 25 < range.end)
          CV_Error(cv::Error::StsError, "piece 25");
      }));

  run_library_loops_in(nullptr);
  EXPECT_EQ(cv::getNumThreads(), 1);
}

// A task that throws with nobody waiting for its outcome ends neither its
// thread nor the process: the pool keeps its first failure for whoever
// asks, once, and goes on running tasks.
TEST(Pool, ATaskThatThrowsIsKeptNotFatal) {
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    const PoolHandle pool = pool_of(threads);
    std::promise<void> thrown;
    std::future<void> was_thrown = thrown.get_future();
    run_in_pool(*pool, task_of([&thrown] {
      thrown.set_value();
      throw std::runtime_error("a task failed");
    }));
    was_thrown.wait();
    EXPECT_EQ(start_in_pool(*pool, [] { return 7; }).get(), 7);
    // Kept once the thread that ran it has caught it: a moment, or as long
    // as a busy machine keeps that thread waiting.
    std::exception_ptr failure;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(failure = take_task_failure(*pool)) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    EXPECT_FALSE(take_task_failure(*pool));
  }
}

// Within a loop, the library's thread number is below the thread count
// its caller is told, whatever the pool's size; each caller's count is its
// own, and a loop takes no more threads than its caller's count.
TEST(LibraryLoops, ThreadNumbersStayBelowTheCallersCount) {
  const PoolHandle pool = pool_of(8);
  const LibraryLoopsInPool loops(pool.get(), 9);
  const auto threads_in_loop = [](int cap, std::set<int>& numbers,
                                  std::set<std::thread::id>& threads) {
    const LoopThreads own(cap);
    std::mutex noting;
    const int told = cv::getNumThreads();
    cv::parallel_for_(cv::Range(0, 4000), [&](const cv::Range&) {
      const std::lock_guard<std::mutex> held(noting);
      numbers.insert(cv::getThreadNum());
      threads.insert(std::this_thread::get_id());
    });
    return told;
  };
  for (const int cap : {1, 3}) {
    SCOPED_TRACE(cap);
    std::set<int> numbers;
    std::set<std::thread::id> threads;
    EXPECT_EQ(threads_in_loop(cap, numbers, threads), cap);
    // Each thread of the loop with a number of its own below the cap (the
    // caller takes part only if pieces are left when it comes for one,
    // which a busy machine may not leave it).
    EXPECT_EQ(numbers.size(), threads.size());
    EXPECT_LT(*numbers.rbegin(), cap);
    EXPECT_LE(threads.size(), static_cast<std::size_t>(cap));
  }
  // Another thread's own count leaves this one's as it was.
  std::set<int> numbers;
  std::set<std::thread::id> threads;
  std::thread other([&] { (void)threads_in_loop(2, numbers, threads); });
  other.join();
  EXPECT_EQ(cv::getNumThreads(), 9);
  EXPECT_LT(*numbers.rbegin(), 2);
}

// A loop of the program's own takes the pool's free threads past its
// caller's count: its pieces, each waiting for the others, all run at
// once. A library loop started in one of its pieces is told a count its
// thread numbers stay below, and no two of its threads share a number.
TEST(LibraryLoops, AProgramLoopTakesFreeThreadsPastItsCallersCount) {
  const PoolHandle pool = pool_of(5);
  const LibraryLoopsInPool loops(pool.get(), 6);
  const LoopThreads own(2);
  constexpr int PIECES = 5;
  std::mutex lock;
  std::condition_variable changed;
  int arrived = 0;
  // Each piece notes what it saw here.
  std::atomic<bool> all_at_once{true};
  std::atomic<bool> numbers_fit{true};
  std::atomic<bool> numbers_shared{false};
  const auto piece = [&] {
    {
      std::unique_lock<std::mutex> held(lock);
      ++arrived;
      changed.notify_all();
      if (!changed.wait_for(held, std::chrono::seconds(30),
                            [&] { return arrived == PIECES; })) {
        all_at_once = false;
      }
    }
    const int told = cv::getNumThreads();
    std::mutex noting;
    std::vector<std::set<std::thread::id>> by_number(64);
    cv::parallel_for_(cv::Range(0, 40), [&](const cv::Range&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const int number = cv::getThreadNum();
      const std::lock_guard<std::mutex> held(noting);
      if (number < 0 || number >= told) {
        numbers_fit = false;
        return;
      }
      by_number[static_cast<std::size_t>(number)].insert(
          std::this_thread::get_id());
    });
    for (const std::set<std::thread::id>& threads : by_number) {
      if (threads.size() > 1) numbers_shared = true;
    }
  };
  run_own_loop_on_pool(
      PIECES,
      [](int first, int end, void* data) {
        for (int k = first; k < end; ++k)
          (*static_cast<decltype(piece)*>(data))();
      },
      const_cast<void*>(static_cast<const void*>(&piece)));
  EXPECT_TRUE(all_at_once.load());
  EXPECT_TRUE(numbers_fit.load());
  EXPECT_FALSE(numbers_shared.load());
}

std::atomic<int> pieces_run{0};

// A helper that cannot be queued for want of memory is one helper fewer:
// the loop ends with every piece done by the threads it has, or with the
// failure itself, and no piece runs once the loop's call has returned,
// whichever allocation fails.
TEST(LibraryLoops, AHelperThatCannotBeQueuedIsOneFewer) {
  PoolHandle pool = pool_of(3);
  const LibraryLoopsInPool loops(pool.get(), 4);
  // Every thread of the pool busy, so that helpers queued wait.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Gathering held(4);
  hold_threads(*pool, 3, held, released);
  held.arrive_and_wait();
  constexpr int PIECES = 40;
  std::vector<int> run_at_return;
  int throws = 0;
  for (int nth = 1; nth <= 8; ++nth) {
    SCOPED_TRACE(nth);
    const int before = pieces_run.load();
    bool threw = false;
    {
      const objcount_test::FailingAllocation failing(nth);
      try {
        cv::parallel_for_(cv::Range(0, PIECES), [](const cv::Range& range) {
          pieces_run += range.size();
        });
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    if (threw) {
      // Given up part way, never run twice.
      EXPECT_LE(pieces_run.load() - before, PIECES);
      ++throws;
    } else {
      EXPECT_EQ(pieces_run.load() - before, PIECES);
    }
    run_at_return.push_back(pieces_run.load());
  }
  // A helper that cannot be queued is one fewer, not a failed loop: not
  // every failing allocation ends the loop.
  EXPECT_LT(throws, 8);
  release.set_value();
  pool.reset();  // every helper queued has run
  EXPECT_EQ(pieces_run.load(), run_at_return.back());
}

}  // namespace
}  // namespace objcount
