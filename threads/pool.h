#pragma once
// The run's threads: one pool, made once, that runs tasks and knows
// nothing of what they compute. Every thread the run's own work uses is
// one of its threads; the library's parallel loops run on it too
// (threads/library_loops.h).
//
//   Task            a piece of work that may own what it works on (a
//                   working set, which cannot be copied)
//   make_pool       a pool of up to `threads` threads: a thread that cannot
//                   be made means one thread fewer, never a failure
//   pool_threads    how many it has; 0 when none could be made
//   pool_thread_index
//                   the calling thread's own number in its pool, 1 up;
//                   0 on a thread of no pool (for the tests)
//   run_in_pool     queues a task, in turn or before the others; runs it
//                   here and now on a pool with no thread
//   start_in_pool   runs work that returns an outcome, taken from the
//                   future it gives, a failure included
//   take_task_failure
//                   the first failure of a task queued with run_in_pool,
//                   whose outcome nobody waits for, once: a task that
//                   throws never ends the process
//
// A pool that is dropped runs what is still queued, then joins every
// thread.

#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include <pthread.h>

namespace objcount {

// A thread's stack: as much as the thread library gives a thread of its
// own, for whatever a reader of another picture format needs; pages never
// touched cost no memory.
constexpr std::size_t POOL_STACK_BYTES = std::size_t{8} << 20;

struct Task {
  std::unique_ptr<void, void (*)(void*)> body{nullptr, nullptr};
  void (*run)(void* body) = nullptr;
};

// A task that calls `work` once.
template <typename Work>
Task task_of(Work&& work) {
  using Body = std::decay_t<Work>;
  return {{new Body(std::forward<Work>(work)),
           [](void* body) { delete static_cast<Body*>(body); }},
          [](void* body) { (*static_cast<Body*>(body))(); }};
}

// How a thread is made; a test puts a failing one in its place.
using MakeThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                           void*);

struct PoolSettings {
  int threads = 0;
  std::size_t stack_bytes = POOL_STACK_BYTES;
  MakeThread make_thread = pthread_create;
};

struct ThreadPool;
struct EndPool {
  void operator()(ThreadPool* pool) const;
};
using PoolHandle = std::unique_ptr<ThreadPool, EndPool>;

PoolHandle make_pool(const PoolSettings& settings);
int pool_threads(const ThreadPool& pool);
int pool_thread_index();
std::exception_ptr take_task_failure(ThreadPool& pool);

enum class Priority {
  in_turn,  // after the tasks already queued
  first,    // before them: short work that someone is waiting for
};

void run_in_pool(ThreadPool& pool, Task&& task,
                 Priority priority = Priority::in_turn);

template <typename Work>
auto start_in_pool(ThreadPool& pool, Work&& work)
    -> std::future<std::invoke_result_t<std::decay_t<Work>&>> {
  using Outcome = std::invoke_result_t<std::decay_t<Work>&>;
  std::promise<Outcome> promise;
  std::future<Outcome> outcome = promise.get_future();
  run_in_pool(pool, task_of([promise = std::move(promise),
                             work = std::forward<Work>(work)]() mutable {
                try {
                  promise.set_value(work());
                } catch (...) {
                  promise.set_exception(std::current_exception());
                }
              }));
  return outcome;
}

}  // namespace objcount
