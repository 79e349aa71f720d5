#include "app/worker.h"

#include <cstddef>

#include <sys/mman.h>
#include <unistd.h>

namespace objcount {

namespace {

// As much as the thread library gives a thread of its own, for whatever
// a reader of another picture format needs; pages never touched cost no
// memory, and the whole stack is handed back at the join.
constexpr std::size_t WORKER_STACK_BYTES = std::size_t{8} << 20;

std::size_t page_bytes() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t mapping_bytes() { return WORKER_STACK_BYTES + page_bytes(); }

bool create_thread(Worker& worker, void* stack, void* (*work)(void*),
                   void* argument) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const bool created =
      pthread_attr_setstack(&attributes,
                            static_cast<char*>(stack) + page_bytes(),
                            WORKER_STACK_BYTES) == 0 &&
      pthread_create(&worker.thread, &attributes, work, argument) == 0;
  pthread_attr_destroy(&attributes);
  return created;
}

}  // namespace

bool start_worker(Worker& worker, void* (*work)(void*), void* argument) {
  void* stack = mmap(nullptr, mapping_bytes(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return false;
  // An overflow meets a page that cannot be touched, not other memory.
  if (mprotect(stack, page_bytes(), PROT_NONE) != 0 ||
      !create_thread(worker, stack, work, argument)) {
    munmap(stack, mapping_bytes());
    return false;
  }
  worker.stack = stack;
  return true;
}

bool worker_running(const Worker& worker) { return worker.stack != nullptr; }

void join_worker(Worker& worker) {
  if (!worker_running(worker)) return;
  pthread_join(worker.thread, nullptr);
  munmap(worker.stack, mapping_bytes());
  worker.stack = nullptr;
}

}  // namespace objcount
