#include "RMSInt.h"

#include <memory>

RMSInt::~RMSInt() { delete[] mBuffer; }

void RMSInt::Init(int capacity) {
  std::unique_ptr<double[]> ring(new double[capacity]());
  mOrder.Init(capacity);
  delete[] mBuffer;
  mBuffer = ring.release();
  mCapacity = capacity;
  mAbsGate = LOUDNESS_ABSOLUTE_GATE;
  mRelGate = -10.0;
  Reset();
}

void RMSInt::Reset() {
  for (int i = 0; i < mCapacity; ++i) mBuffer[i] = 0.0;
  mOrder.Clear();
  mSum = 0.0;
  mCount.store(0, std::memory_order_relaxed);
  mWrapped.store(0, std::memory_order_relaxed);
  mUngated = kEmptyLoudness;
  mLoudness.store(kEmptyLoudness, std::memory_order_relaxed);
}

void RMSInt::Process(double x) {
  int count = mCount.load(std::memory_order_relaxed);
  const bool wrapped = mWrapped.load(std::memory_order_relaxed) != 0;
  const double lx = MeanSquareToLoudness(x);
  if (lx >= mAbsGate) {
    if (wrapped) mOrder.Remove(count);  // the oldest block gives way
    mBuffer[count] = x;
    mOrder.Insert(count, x, lx);
    mSum = mOrder.Total();
    ++count;
  }
  const int n = wrapped ? mCapacity : count;
  if (n == 0) {
    mUngated = mLoudness.load(std::memory_order_relaxed);
  } else {
    mUngated = MeanSquareToLoudness(mSum / n);
    int passed;
    double sum;
    mOrder.AtOrAbove(mUngated + mRelGate, passed, sum);
    // The largest stored block lies at or above the mean, so at least one passes.
    if (passed > 0) mLoudness.store(MeanSquareToLoudness(sum / passed), std::memory_order_relaxed);
  }
  if (count >= mCapacity) {
    count = 0;
    mWrapped.store(1, std::memory_order_relaxed);
  }
  mCount.store(count, std::memory_order_relaxed);
}
