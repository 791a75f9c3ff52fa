#include "LRA.h"

#include <cmath>
#include <memory>

LRA::~LRA() { delete[] mBuffer; }

void LRA::Init(int capacity) {
  std::unique_ptr<double[]> ring(new double[capacity]());
  mOrder.Init(capacity);
  delete[] mBuffer;
  mBuffer = ring.release();
  mCapacity = capacity;
  mAbsGate = LOUDNESS_ABSOLUTE_GATE;
  mRelGate = -20.0;
  mLowPercentile = 10.0;
  mHighPercentile = 95.0;
  mUngated = kEmptyLevel;
  mThreshold = kEmptyThreshold;
  mGatedCount = 0;
  mLowLoudness = kEmptyLevel;
  mHighLoudness = kEmptyLevel;
  Reset();
}

void LRA::Reset() {
  for (int i = 0; i < mCapacity; ++i) mBuffer[i] = 0.0;
  mOrder.Clear();
  mRange.store(0.0, std::memory_order_relaxed);
  mSum = 0.0;
  mCount.store(0, std::memory_order_relaxed);
  mWrapped.store(0, std::memory_order_relaxed);
}

void LRA::Process(double x) {
  int count = mCount.load(std::memory_order_relaxed);
  const bool wrapped = mWrapped.load(std::memory_order_relaxed) != 0;
  const double lx = MeanSquareToLoudness(x);
  if (lx >= mAbsGate) {
    if (wrapped) mOrder.Remove(count);  // the oldest block gives way
    mBuffer[count] = x;
    mOrder.Insert(count, x, lx);
    mSum = mOrder.Total();
    ++count;
    mUngated = MeanSquareToLoudness(mSum / (wrapped ? mCapacity : count));
  }
  const int n = wrapped ? mCapacity : count;
  if (n > 0) {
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
  if (count == mCapacity) {
    count = 0;
    mWrapped.store(1, std::memory_order_relaxed);
  }
  mCount.store(count, std::memory_order_relaxed);
}
