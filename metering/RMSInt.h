#pragma once

#include <atomic>

// Gated integrated loudness over the momentary blocks since the reset: absolute gate,
// then a relative gate below the ungated level. Keeps the newest mCapacity gated blocks.
// Plain class: the owner creates it with a null buffer, calls Init and frees the buffer.
class RMSInt {
 public:
  // Allocates a zeroed buffer of capacity blocks (freeing any old one), sets the gates, resets.
  void Init(int capacity);

  // Empties the store; loudness and ungated level go back to -141.
  void Reset();

  // Adds one momentary block mean square and recomputes mLoudness.
  void Process(double blockMeanSquare);

  double mSum;
  double mUngated;
  double* mBuffer = nullptr;
  int mCapacity;
  std::atomic<int> mCount;  // next write position
  std::atomic<int> mWrapped;
  std::atomic<double> mLoudness;  // LUFS
  double mAbsGate;
  double mRelGate;
  double* mBlockLoudness = nullptr;  // loudness of each stored block, computed once on storing
};
