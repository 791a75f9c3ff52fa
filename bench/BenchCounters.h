#pragma once
// The counter every benchmark here reports: the time one sample frame takes, in seconds
// (shown with an SI prefix, such as "175ns").
#include <benchmark/benchmark.h>

inline void CountSecondsPerFrame(benchmark::State& state, double framesPerIteration) {
  state.counters["seconds_per_frame"] = benchmark::Counter(
      framesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
