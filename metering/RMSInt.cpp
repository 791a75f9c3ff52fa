#include "RMSInt.h"

void RMSInt::Init(int capacity) {
  mOrder.Init(capacity);
  mCapacity = capacity;
  mAbsGate = LOUDNESS_ABSOLUTE_GATE;
  mRelGate = -10.0;
  Reset();
}

void RMSInt::Reset() {
  // The order's nodes are left as they are: an empty order reaches none until it stores them again.
  mOrder.Clear();
  mSum = 0.0;
  mCount.store(0, std::memory_order_relaxed);
  mWrapped.store(0, std::memory_order_relaxed);
  mUngated = kEmptyLoudness;
  mLoudness.store(kEmptyLoudness, std::memory_order_relaxed);
}

void RMSInt::Process(double x) {
  if (StoreGatedBlock(*this, x, kEmptyLoudness) == 0) return;
  int passed;
  double sum;
  mOrder.AtOrAbove(mUngated + mRelGate, passed, sum);
  // The largest stored block lies at or above the mean, so at least one passes.
  if (passed > 0) mLoudness.store(MeanSquareToLoudness(sum / passed), std::memory_order_relaxed);
}
