/*
 * Runs one task at a time on a thread whose stack is mapped here, with a guard page at its low
 * end. start moves the task to the heap and hands it to the thread, and join waits for the thread
 * before unmapping the stack. A non-null stack_ is the sole sign that there is a thread to join.
 */
#include "app/worker.h"

#include <cstddef>
#include <memory>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace objcount {

namespace {

std::size_t page_bytes() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// With 4096-byte pages this is 8388608 + 4096 = 8392704 bytes; mmap and each munmap must use the
// same length.
std::size_t mapping_bytes() { return WORKER_STACK_BYTES + page_bytes(); }

// The thread's body: the task, which the thread owns and drops as soon as
// it has run.
void* run_task(void* task) {
  const std::unique_ptr<Task> owned(static_cast<Task*>(task));
  owned->run(owned->body.get());
  owned->body.reset();
  return nullptr;
}

bool create_thread(pthread_t& thread, void* stack, Task* task) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  // The thread is given the range above the guard page. The library adds no guard of its own to a
  // stack supplied by the caller.
  const bool created =
      pthread_attr_setstack(&attributes,
                            static_cast<char*>(stack) + page_bytes(),
                            WORKER_STACK_BYTES) == 0 &&
      pthread_create(&thread, &attributes, run_task, task) == 0;
  pthread_attr_destroy(&attributes);
  return created;
}

void* map_stack() {
  void* stack = mmap(nullptr, mapping_bytes(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  // An overflow meets a page that cannot be touched, not other memory.
  if (mprotect(stack, page_bytes(), PROT_NONE) != 0) {
    munmap(stack, mapping_bytes());
    return nullptr;
  }
  return stack;
}

}  // namespace

Worker::Worker(Worker&& other) noexcept
    : thread_(other.thread_), stack_(std::exchange(other.stack_, nullptr)) {}

Worker& Worker::operator=(Worker&& other) noexcept {
  if (this != &other) {
    // The old thread must be joined before its handle and stack are overwritten, or neither could
    // be reclaimed.
    join();
    thread_ = other.thread_;
    stack_ = std::exchange(other.stack_, nullptr);
  }
  return *this;
}

bool Worker::start(Task& task) {
  join();
  void* stack = map_stack();
  if (stack == nullptr) return false;
  auto owned = std::make_unique<Task>(std::move(task));
  if (!create_thread(thread_, stack, owned.get())) {
    // No thread was created, so the task is still whole and goes back to the caller, who may run
    // it itself.
    task = std::move(*owned);
    munmap(stack, mapping_bytes());
    return false;
  }
  (void)owned.release();  // the thread owns it now
  stack_ = stack;
  return true;
}

void Worker::join() {
  if (stack_ == nullptr) return;
  pthread_join(thread_, nullptr);
  // The thread uses this memory until it has ended, so the unmapping must follow pthread_join.
  munmap(stack_, mapping_bytes());
  stack_ = nullptr;
}

}  // namespace objcount
