#pragma once
// A thread for one piece of work, on a stack the program maps itself and
// unmaps when the thread is joined. The system's thread library would keep
// the stacks of finished threads for later ones; a run that has gone one
// sample at a time for want of memory must find that memory free again.
//
// A Worker is idle, or runs one piece of work started on it; it joins the
// thread when it is joined, moved over or destroyed.

#include <cstddef>
#include <functional>

#include <pthread.h>

namespace objcount {

// A worker's stack: as much as the thread library gives a thread of its
// own, for whatever a reader of another picture format needs; pages never
// touched cost no memory, and the whole stack is handed back at the join.
constexpr std::size_t WORKER_STACK_BYTES = std::size_t{8} << 20;

class Worker {
 public:
  Worker() = default;
  Worker(Worker&& other) noexcept;
  Worker& operator=(Worker&& other) noexcept;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { join(); }

  // Takes `work` and runs it on a new thread, which drops it once it has
  // run. When no thread or stack can be had, starts nothing, leaves `work`
  // with the caller and returns false: the caller decides what to do with
  // it.
  bool start(std::function<void()>& work);

  // Waits for the work to finish and unmaps the stack; nothing when idle.
  void join();

 private:
  pthread_t thread_{};
  void* stack_ = nullptr;  // the mapping, guard page included; none: idle
};

}  // namespace objcount
