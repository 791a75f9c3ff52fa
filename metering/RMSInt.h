#pragma once

#include <atomic>

#include "BlockOrder.h"
#include "LoudnessMath.h"

// Gated integrated loudness over the momentary blocks since the reset: absolute gate,
// then a relative gate below the ungated level. Keeps the newest mCapacity gated blocks in
// order of level, the order being the store, so each block costs a number of steps that grows
// with the logarithm of the store, not with the store. Frees what it owns when destroyed.
class RMSInt {
 public:
  // Integrated loudness and ungated level (LUFS) while nothing is stored: below any reading.
  static constexpr double kEmptyLoudness = -141.0;

  RMSInt() = default;
  RMSInt(const RMSInt&) = delete;
  RMSInt& operator=(const RMSInt&) = delete;

  // An order of capacity blocks in place of any old one, the gates, then Reset. If the
  // allocation fails (throws), the integrator stays as it was.
  void Init(int capacity);

  // Empties the store; loudness and ungated level go back to kEmptyLoudness.
  void Reset();

  // Adds one momentary block mean square and renews mLoudness.
  void Process(double blockMeanSquare);

  double mSum = 0.0;                              // sum of the stored block mean squares: exact, rounded once
  double mUngated = kEmptyLoudness;               // LUFS: loudness of the mean of the stored blocks
  int mCapacity = 0;                              // blocks the store holds, 0 before Init
  std::atomic<int> mCount{0};                     // next slot: the number stored until the store wraps
  std::atomic<int> mWrapped{0};                   // times the store was filled and the slot went back to 0
  std::atomic<double> mLoudness{kEmptyLoudness};  // LUFS: gated integrated loudness
  double mAbsGate = LOUDNESS_ABSOLUTE_GATE;       // LUFS: a block below it is not stored
  double mRelGate = -10.0;                        // LU: blocks further below mUngated are left out
  BlockOrder mOrder;                              // the stored blocks by slot, in order of level
};
