#pragma once
// Counts the heap allocations made on one watched thread (the host's render thread), through
// this program's own operator new; and makes one chosen allocation fail, as under a memory limit.
#include <atomic>
#include <thread>

void WatchAllocationsOn(std::thread::id thread);
void StopWatchingAllocations();
long WatchedAllocations();

// While it lives, allocation number n (0 the next one) on the calling thread throws
// std::bad_alloc; Failed() tells whether it came.
class FailingAllocation {
 public:
  explicit FailingAllocation(long n);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  bool Failed() const;
  // False where the program's operator new is not its own (clang's ThreadSanitizer).
  static bool Available();
};
