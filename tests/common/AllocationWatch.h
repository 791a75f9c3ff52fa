#pragma once
// Counts the heap allocations made on one watched thread (the host's render thread), through
// this program's own operator new.
#include <atomic>
#include <thread>

void WatchAllocationsOn(std::thread::id thread);
void StopWatchingAllocations();
long WatchedAllocations();
