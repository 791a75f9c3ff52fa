#include "AllocationWatch.h"

#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gWatching{false};
std::atomic<std::thread::id> gWatched{};
std::atomic<long> gCount{0};

std::atomic<bool> gFailing{false};
std::atomic<std::thread::id> gFailingThread{};
std::atomic<long> gUntilFailure{0};
std::atomic<bool> gFailed{false};

void* Allocate(std::size_t n) {
  if (gWatching.load(std::memory_order_relaxed) && std::this_thread::get_id() == gWatched.load()) ++gCount;
  if (gFailing.load(std::memory_order_relaxed) && std::this_thread::get_id() == gFailingThread.load() &&
      gUntilFailure-- == 0) {
    gFailing = false;
    gFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void WatchAllocationsOn(std::thread::id thread) {
  gWatched = thread;
  gCount = 0;
  gWatching = true;
}

void StopWatchingAllocations() { gWatching = false; }

long WatchedAllocations() { return gCount.load(); }

FailingAllocation::FailingAllocation(long n) {
  gFailingThread = std::this_thread::get_id();
  gUntilFailure = n;
  gFailed = false;
  gFailing = true;
}

FailingAllocation::~FailingAllocation() { gFailing = false; }

bool FailingAllocation::Failed() const { return gFailed.load(); }

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
