#include "AllocationWatch.h"

#include <cstdlib>
#include <new>

// clang's ThreadSanitizer links its own operator new into every program, so there the
// allocations are counted through the sanitizer's allocation hook instead.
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

#ifndef VEXLORA_COUNT_THROUGH_SANITIZER_HOOK
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
