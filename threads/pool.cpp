#include "threads/pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace objcount {

struct ThreadPool {
  std::mutex lock;
  std::condition_variable queued;
  std::deque<Task> tasks;
  bool ending = false;
  // Filled before make_pool hands the pool out and unchanged afterwards, so it is read without the
  // lock.
  std::vector<pthread_t> threads;
  // The first failure of a task whose outcome nobody waits for.
  std::exception_ptr failure;
};

// The calling thread's number in its pool (pool_index.cpp reads it for the
// tests).
thread_local int own_pool_index = 0;

namespace {

// Lives on the heap because make_thread may return before the new thread has read it; serve
// deletes it.
struct ThreadStart {
  ThreadPool* pool;
  int index;
};

// Takes the next task, or nothing once the pool ends with none queued.
bool next_task(ThreadPool& pool, Task& task) {
  std::unique_lock<std::mutex> held(pool.lock);
  pool.queued.wait(held, [&] { return pool.ending || !pool.tasks.empty(); });
  // Ending alone stops no thread: tasks still queued are handed out first.
  if (pool.tasks.empty()) return false;
  task = std::move(pool.tasks.front());
  pool.tasks.pop_front();
  return true;
}

void note_failure(ThreadPool& pool, std::exception_ptr failure) {
  const std::lock_guard<std::mutex> held(pool.lock);
  if (!pool.failure) pool.failure = std::move(failure);
}

void* serve(void* start) {
  const ThreadStart begun = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  own_pool_index = begun.index;
  Task task;
  while (next_task(*begun.pool, task)) {
    try {
      task.run(task.body.get());
    } catch (...) {
      note_failure(*begun.pool, std::current_exception());
    }
    // What the task held is let go of before the next one is waited for.
    task = Task{};
  }
  return nullptr;
}

bool make_thread(ThreadPool& pool, const PoolSettings& settings,
                 const pthread_attr_t& attributes) {
  auto* start = new (std::nothrow)
      ThreadStart{&pool, static_cast<int>(pool.threads.size()) + 1};
  if (start == nullptr) return false;
  pthread_t thread{};
  if (settings.make_thread(&thread, &attributes, serve, start) != 0) {
    delete start;
    return false;
  }
  // make_pool reserved the room, so this cannot throw and leave a running thread that nobody
  // joins.
  pool.threads.push_back(thread);
  return true;
}

}  // namespace

void EndPool::operator()(ThreadPool* pool) const {
  {
    // Set under the lock, so that a thread between checking the flag and going to sleep cannot
    // miss the wake-up.
    const std::lock_guard<std::mutex> held(pool->lock);
    pool->ending = true;
  }
  pool->queued.notify_all();
  for (const pthread_t thread : pool->threads) pthread_join(thread, nullptr);
  delete pool;
}

PoolHandle make_pool(const PoolSettings& settings) {
  PoolHandle pool(new ThreadPool);
  pool->threads.reserve(
      static_cast<std::size_t>(std::max(settings.threads, 0)));
  pthread_attr_t attributes;
  if (settings.threads <= 0 || pthread_attr_init(&attributes) != 0) return pool;
  pthread_attr_setstacksize(&attributes, settings.stack_bytes);
  // A thread that cannot be made now will not be made a moment later
  // either: the threads made so far are the pool.
  while (static_cast<int>(pool->threads.size()) < settings.threads &&
         make_thread(*pool, settings, attributes)) {
  }
  pthread_attr_destroy(&attributes);
  return pool;
}

int pool_threads(const ThreadPool& pool) {
  return static_cast<int>(pool.threads.size());
}

std::exception_ptr take_task_failure(ThreadPool& pool) {
  const std::lock_guard<std::mutex> held(pool.lock);
  return std::exchange(pool.failure, nullptr);
}

void run_in_pool(ThreadPool& pool, Task&& task, Priority priority) {
  if (pool.threads.empty()) {
    try {
      task.run(task.body.get());
    } catch (...) {
      note_failure(pool, std::current_exception());
    }
    return;
  }
  {
    const std::lock_guard<std::mutex> held(pool.lock);
    // Tasks put in front run latest first: A then B, both first, are taken as B, A.
    if (priority == Priority::first) {
      pool.tasks.push_front(std::move(task));
    } else {
      pool.tasks.push_back(std::move(task));
    }
  }
  pool.queued.notify_one();
}

}  // namespace objcount
