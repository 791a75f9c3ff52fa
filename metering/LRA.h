#pragma once

#include <atomic>

#include "BlockOrder.h"
#include "LoudnessMath.h"

// Loudness range over the short-term blocks since the reset: absolute and relative gate,
// then the spread between the low and high percentile. Keeps the newest mCapacity gated blocks
// in order of level, the order being the store, so the gate and both percentiles cost a number
// of steps that grows with the logarithm of the store. Frees what it owns when destroyed.
class LRA {
 public:
  // Levels (LUFS) before the first computation: the loudness of silence, and the relative gate
  // 20 LU below it.
  static constexpr double kEmptyLevel = SILENCE_DB;
  static constexpr double kEmptyThreshold = SILENCE_DB - 20.0;

  LRA() = default;
  LRA(const LRA&) = delete;
  LRA& operator=(const LRA&) = delete;

  // An order of capacity blocks in place of any old one, the gates and percentiles, the
  // results cleared. If the allocation fails (throws), the integrator stays as it was.
  void Init(int capacity);

  // Empties the store; the range and the results of its computation read as after Init.
  void Reset();

  // Adds one short-term block mean square and renews mRange.
  void Process(double blockMeanSquare);

  int mCapacity = 0;                         // blocks the store holds, 0 before Init
  double mAbsGate = LOUDNESS_ABSOLUTE_GATE;  // LUFS: a block below it is not stored
  double mRelGate = -20.0;                   // LU: blocks further below mUngated are left out
  double mLowPercentile = 10.0;              // percent: the bottom of the range
  double mHighPercentile = 95.0;             // percent: the top of the range
  std::atomic<double> mRange{0.0};           // LU: loudness range, at least 0
  double mSum = 0.0;                         // sum of the stored block mean squares: exact, rounded once
  std::atomic<int> mCount{0};                // next slot: the number stored until the store wraps
  std::atomic<int> mWrapped{0};              // times the store was filled and the slot went back to 0
  double mUngated = kEmptyLevel;             // LUFS: loudness of the mean of the stored blocks
  double mThreshold = kEmptyThreshold;       // LUFS: mUngated + mRelGate of the last computation
  int mGatedCount = 0;                       // blocks that passed the relative gate in the last computation
  double mLowLoudness = kEmptyLevel;         // LUFS: block at the low percentile
  double mHighLoudness = kEmptyLevel;        // LUFS: block at the high percentile
  BlockOrder mOrder;                         // the stored blocks by slot, in order of level
};
