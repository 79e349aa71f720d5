#pragma once
// Allocations that fail on demand, on the thread that asks: linked into a
// test program, tools/failing_allocation.cpp replaces operator new.
//
//   FailingAllocation   while it lives, the `nth` allocation of this thread
//                       from now on (1 for the next) throws std::bad_alloc,
//                       and every one after it succeeds again

namespace objcount_test {

struct FailingAllocation {
  explicit FailingAllocation(int nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the failing allocation has come.
  static bool failed();
};

}  // namespace objcount_test
