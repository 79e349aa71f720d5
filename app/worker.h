#pragma once
// A thread for one piece of work, on a stack the program maps itself and
// unmaps when the thread is joined. The system's thread library would keep
// the stacks of finished threads for later ones; a run that has gone one
// sample at a time for want of memory must find that memory free again.
//
//   start_worker    runs work(argument) on a new thread; false, with
//                   nothing started, when no thread or stack can be had
//   worker_running  true from a start until the join
//   join_worker     waits for the work to finish and unmaps the stack

#include <pthread.h>

namespace objcount {

struct Worker {
  pthread_t thread{};
  void* stack = nullptr;  // the mapping, guard page included; none: idle
};

bool start_worker(Worker& worker, void* (*work)(void*), void* argument);
bool worker_running(const Worker& worker);
void join_worker(Worker& worker);

}  // namespace objcount
