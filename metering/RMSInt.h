#pragma once

#include <atomic>

#include "BlockOrder.h"
#include "LoudnessMath.h"

// Gated integrated loudness over the momentary blocks since the reset: absolute gate,
// then a relative gate below the ungated level. Keeps the newest mCapacity gated blocks.
// The blocks are also kept in order of level, so each block costs a number of steps that
// grows with the logarithm of the store, not with the store. Frees what it owns when destroyed.
class RMSInt {
 public:
  // Integrated loudness and ungated level (LUFS) while nothing is stored: below any reading.
  static constexpr double kEmptyLoudness = -141.0;

  RMSInt() = default;
  ~RMSInt();
  RMSInt(const RMSInt&) = delete;
  RMSInt& operator=(const RMSInt&) = delete;

  // A zeroed store of capacity blocks in place of any old one, the gates, then Reset. If an
  // allocation fails (throws), the integrator stays as it was.
  void Init(int capacity);

  // Empties the store; loudness and ungated level go back to kEmptyLoudness.
  void Reset();

  // Adds one momentary block mean square and renews mLoudness.
  void Process(double blockMeanSquare);

  double mSum = 0.0;                              // sum of the stored block mean squares: exact, rounded once
  double mUngated = kEmptyLoudness;               // LUFS: loudness of the mean of the stored blocks
  double* mBuffer = nullptr;                      // the stored block mean squares, a ring of mCapacity
  int mCapacity = 0;                              // blocks the ring holds
  std::atomic<int> mCount{0};                     // next write position: the number stored until the ring wraps
  std::atomic<int> mWrapped{0};                   // 1 once the ring has been filled and the position went back to 0
  std::atomic<double> mLoudness{kEmptyLoudness};  // LUFS: gated integrated loudness
  double mAbsGate = LOUDNESS_ABSOLUTE_GATE;       // LUFS: a block below it is not stored
  double mRelGate = -10.0;                        // LU: blocks further below mUngated are left out
  BlockOrder mOrder;                              // the stored blocks in order of level
};
