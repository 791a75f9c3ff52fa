#pragma once

#include <atomic>

// Loudness range over the short-term blocks since the reset: absolute and relative gate,
// then the spread between the low and high percentile. Keeps the newest mCapacity gated blocks.
// Plain class: the owner creates it with null buffers, calls Init and frees the buffers.
class LRA {
 public:
  // Allocates the buffers (freeing any old ones), sets gates and percentiles, clears the results.
  void Init(int capacity);

  // Empties the store and clears the range.
  void Reset();

  // Adds one short-term block mean square and recomputes mRange.
  void Process(double blockMeanSquare);

  // Ascending in-place sort of a[0..k-1] with an explicit range stack (shorter part first).
  void Sort(double* a, int k);

  // The same sort, but only the ranges holding entry want1 or want2 are split further: those
  // two entries end where the full sort puts them, the rest stays partly ordered.
  void SortAround(double* a, int k, int want1, int want2);

  double* mBuffer = nullptr;
  double* mWork = nullptr;
  int mCapacity;
  double mAbsGate;
  double mRelGate;
  double mLowPercentile;
  double mHighPercentile;
  int* mStackLo = nullptr;
  int* mStackHi = nullptr;
  std::atomic<double> mRange;  // LU
  double mSum;
  std::atomic<int> mCount;  // next write position
  std::atomic<int> mWrapped;
  double mUngated;
  double mThreshold;
  int mGatedCount;
  double mLowLoudness;
  double mHighLoudness;
  double* mBlockLoudness = nullptr;  // loudness of each stored block, computed once on storing

  static constexpr int kStackSize = 300;
};
