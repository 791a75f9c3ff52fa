#include "LRA.h"

#include <cmath>

void LRA::Init(int capacity) {
  mOrder.Init(capacity);
  mCapacity = capacity;
  mAbsGate = LOUDNESS_ABSOLUTE_GATE;
  mRelGate = -20.0;
  mLowPercentile = 10.0;
  mHighPercentile = 95.0;
  Reset();
}

void LRA::Reset() {
  // The order's nodes are left as they are: an empty order reaches none until it stores them again.
  mOrder.Clear();
  mRange.store(0.0, std::memory_order_relaxed);
  mSum = 0.0;
  mCount.store(0, std::memory_order_relaxed);
  mWrapped.store(0, std::memory_order_relaxed);
  mUngated = kEmptyLevel;
  mThreshold = kEmptyThreshold;
  mGatedCount = 0;
  mLowLoudness = kEmptyLevel;
  mHighLoudness = kEmptyLevel;
}

void LRA::Process(double x) {
  const int n = StoreGatedBlock(*this, x, kEmptyLevel);
  if (n == 0) return;
  mThreshold = mUngated + mRelGate;
  int k;
  double sum;
  mOrder.AtOrAbove(mThreshold, k, sum);
  mGatedCount = k;
  if (k > 0) {
    // The blocks that pass are the top k of the order; the percentiles are picked among them.
    const int iLow = static_cast<int>(std::floor(mLowPercentile * (k - 1) / 100.0 + 0.5));
    const int iHigh = static_cast<int>(std::floor((k - 1) * mHighPercentile / 100.0 + 0.5));
    double meanSquare;
    mOrder.AtRank(n - k + iLow, meanSquare, mLowLoudness);
    mOrder.AtRank(n - k + iHigh, meanSquare, mHighLoudness);
    const double range = mHighLoudness - mLowLoudness;
    mRange.store(range > 0.0 ? range : 0.0, std::memory_order_relaxed);
  }
}
