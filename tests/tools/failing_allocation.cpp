// operator new, with an allocation that fails on demand on one thread
// (failing_allocation.h); every other form of new and delete ends here or
// in the standard library's, which call these.

#include "failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

// Counts down over this thread's allocations while above 0; the one that brings it to 0 fails, and
// later ones succeed again.
thread_local int allocations_to_failure = 0;  // 0: none fails
thread_local bool failure_came = false;

}  // namespace

namespace objcount_test {

// With nth 3, two allocations on this thread succeed and the third fails; zero or less arms
// nothing. Clearing the flag keeps an earlier failure from counting for this countdown.
FailingAllocation::FailingAllocation(int nth) {
  allocations_to_failure = nth;
  failure_came = false;
}

// Stops a countdown that has not run out, but leaves the flag as it stands.
FailingAllocation::~FailingAllocation() { allocations_to_failure = 0; }

bool FailingAllocation::failed() { return failure_came; }

}  // namespace objcount_test

namespace {

void* allocate(std::size_t size, std::size_t alignment = 0) {
  if (allocations_to_failure > 0 && --allocations_to_failure == 0) {
    failure_came = true;
    throw std::bad_alloc();
  }
  // malloc may return null for size 0, which would pass for lack of memory below.
  if (size == 0) size = 1;
  // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64
  // * 64 = 128.
  void* memory = alignment == 0
                     ? std::malloc(size)
                     : std::aligned_alloc(alignment, (size + alignment - 1) /
                                                         alignment * alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// Shares the countdown, so nothrow forms count too; an exception leaving a noexcept function would
// end the process, hence the null.
void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Every form, so that what one allocates another frees alike.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
// free takes back memory from malloc and aligned_alloc alike and ignores null, so no delete needs
// the size or alignment.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
