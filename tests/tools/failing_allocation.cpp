// operator new, with an allocation that fails on demand on one thread
// (failing_allocation.h); every other form of new and delete ends here or
// in the standard library's, which call these.

#include "failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int allocations_to_failure = 0;  // 0: none fails
thread_local bool failure_came = false;

}  // namespace

namespace objcount_test {

FailingAllocation::FailingAllocation(int nth) {
  allocations_to_failure = nth;
  failure_came = false;
}

FailingAllocation::~FailingAllocation() { allocations_to_failure = 0; }

bool FailingAllocation::failed() { return failure_came; }

}  // namespace objcount_test

void* operator new(std::size_t size) {
  if (allocations_to_failure > 0 && --allocations_to_failure == 0) {
    failure_came = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
