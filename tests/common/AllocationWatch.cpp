/*
 * Replaces the global operator new so that tests can count one thread's allocations and make a
 * chosen one throw. Allocate first counts the request if the watched thread made it, then checks
 * whether an armed FailingAllocation is due on its own thread. Both features keep their state in
 * process-wide atomics, so there is room for one watched thread and one FailingAllocation at a
 * time.
 */
#include "AllocationWatch.h"

#include <cstdlib>
#include <new>

// clang's ThreadSanitizer links its own operator new into every program, so there the
// allocations are counted through the sanitizer's allocation hook instead, and none can be
// made to fail.
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXLORA_COUNT_THROUGH_SANITIZER_HOOK 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {
std::atomic<bool> gWatching{false};
std::atomic<std::thread::id> gWatched{};
std::atomic<long> gCount{0};

std::atomic<bool> gFailing{false};
std::atomic<std::thread::id> gFailingThread{};
std::atomic<long> gUntilFailure{0};
std::atomic<bool> gFailed{false};

void Count() {
  if (gWatching.load(std::memory_order_relaxed) && std::this_thread::get_id() == gWatched.load()) ++gCount;
}

#ifdef VEXLORA_COUNT_THROUGH_SANITIZER_HOOK
void OnAllocation(const volatile void*, std::size_t) { Count(); }
void OnFree(const volatile void*) {}
const int gHookInstalled = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree);
#else
void* Allocate(std::size_t n) {
  Count();
  // The thread is compared before the countdown moves, so other threads do not use it up. With n =
  // 2, two allocations succeed and the third throws.
  if (gFailing.load(std::memory_order_relaxed) && std::this_thread::get_id() == gFailingThread.load() &&
      gUntilFailure-- == 0) {
    // Disarmed before the throw, so later allocations succeed again.
    gFailing = false;
    gFailed = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would pass for exhausted memory here, so zero bytes become
  // one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
#endif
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

#ifdef VEXLORA_COUNT_THROUGH_SANITIZER_HOOK
bool FailingAllocation::Available() { return false; }
#else
bool FailingAllocation::Available() { return true; }

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
