#pragma once

#include <atomic>
#include <cfloat>

// Per-channel hold and falling bar value for the meter bars.
// Plain record: the owning meter sets it up and clears it.
// mHold and mBar are read by the editor without a lock, hence atomic (relaxed).
struct ChannelPeakHold {
  // mBarRelease = 10^(2 / rate): the bar falls by 40 dB per second, and its mFallFloor. Clears
  // hold and bar.
  void Init(double sampleRate);

  // Per-sample update with a level of at least 0.
  inline void Update(double level) {
    if (level > mHold.load(std::memory_order_relaxed)) mHold.store(level, std::memory_order_relaxed);
    const double bar = mBar.load(std::memory_order_relaxed);
    double next = level > bar ? level : bar / mBarRelease;
    // A falling bar never reaches 0 by division and would stay subnormal, slow on every sample.
    if (next < DBL_MIN) next = 0.0;
    mBar.store(next, std::memory_order_relaxed);
  }

  // n frames of levels of count channels (1 to 6; channel k of frame i at levels[8 i + k]): as
  // n calls of Update on each, the channels side by side in vector lanes, to the last bit.
  static void UpdateRun(ChannelPeakHold* holds, int count, const double* levels, int n);

  // The smallest bar whose fall by release does not go below DBL_MIN (for the runs' flush).
  static double FallFloor(double release);

  void Reset() {
    mHold.store(0.0, std::memory_order_relaxed);
    mBar.store(0.0, std::memory_order_relaxed);
  }

  std::atomic<double> mHold;  // largest level (linear amplitude) since the last reset
  std::atomic<double> mBar;   // linear amplitude: follows rises at once, falls by mBarRelease per sample
  double mBarRelease;         // factor the bar is divided by per sample, 10^(2 / rate)
  double mFallFloor;          // FallFloor(mBarRelease), made with it: it depends on the rate only
};
