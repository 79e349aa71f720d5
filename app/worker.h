#pragma once
// Threads for single pieces of work, on stacks the program maps itself and
// unmaps when the thread is joined. The system's thread library would keep
// the stacks of finished threads for later ones; a run that has gone one
// sample at a time for want of memory must find that memory free again.
//
//   Task           a piece of work that may own what it works on (a
//                  working set, which cannot be copied)
//   Worker         idle, or running one task started on it; joins the
//                  thread when it is joined, moved over or destroyed
//   start_work     runs work on a worker, or here and now, by one rule;
//                  its outcome is taken with finish_work

#include <cstddef>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include <pthread.h>

namespace objcount {

// A worker's stack: as much as the thread library gives a thread of its
// own, for whatever a reader of another picture format needs; pages never
// touched cost no memory, and the whole stack is handed back at the join.
constexpr std::size_t WORKER_STACK_BYTES = std::size_t{8} << 20;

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

class Worker {
 public:
  Worker() = default;
  Worker(Worker&& other) noexcept;
  Worker& operator=(Worker&& other) noexcept;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { join(); }

  // Takes `task` and runs it on a new thread, which drops it once it has
  // run, so what it held is free before the join. When no thread or stack
  // can be had, starts nothing, leaves `task` with the caller and returns
  // false.
  bool start(Task& task);

  // Waits for the task to finish and unmaps the stack; nothing when idle.
  void join();

 private:
  pthread_t thread_{};
  void* stack_ = nullptr;  // the mapping, guard page included; none: idle
};

// The outcome of work started by start_work, to be taken by finish_work.
template <typename Outcome>
struct WorkInFlight {
  std::future<Outcome> outcome;
  Worker worker;  // last, so that it is joined before the rest goes
};

enum class WorkPlace {
  worker_or_here,  // on a worker; here and now when no thread can be had
  worker_only,     // on a worker; not at all when no thread can be had
  here_and_now,
};

// Runs `work` (which returns an Outcome) where `place` says. False when it
// was not run at all: worker_only, with no thread to be had.
template <typename Outcome, typename Work>
bool start_work(WorkInFlight<Outcome>& in_flight, Work&& work,
                WorkPlace place) {
  std::promise<Outcome> promise;
  in_flight.outcome = promise.get_future();
  Task task = task_of([promise = std::move(promise),
                       work = std::forward<Work>(work)]() mutable {
    promise.set_value(work());
  });
  if (place != WorkPlace::here_and_now && in_flight.worker.start(task)) {
    return true;
  }
  if (place == WorkPlace::worker_only) return false;
  task.run(task.body.get());
  return true;
}

// Waits for the outcome and joins the worker.
template <typename Outcome>
Outcome finish_work(WorkInFlight<Outcome>& in_flight) {
  Outcome outcome = in_flight.outcome.get();
  in_flight.worker.join();
  return outcome;
}

}  // namespace objcount
