#include "RMSInt.h"

#include "LoudnessMath.h"

void RMSInt::Init(int capacity) {
  mCapacity = capacity;
  delete[] mBuffer;
  delete[] mBlockLoudness;
  mBuffer = new double[capacity]();
  mBlockLoudness = new double[capacity]();
  mAbsGate = -70.0;
  mRelGate = -10.0;
  Reset();
}

void RMSInt::Reset() {
  for (int i = 0; i < mCapacity; ++i) mBuffer[i] = mBlockLoudness[i] = 0.0;
  mSum = 0.0;
  mCount.store(0, std::memory_order_relaxed);
  mWrapped.store(0, std::memory_order_relaxed);
  mUngated = -141.0;
  mLoudness.store(-141.0, std::memory_order_relaxed);
}

void RMSInt::Process(double x) {
  int count = mCount.load(std::memory_order_relaxed);
  const double lx = MeanSquareToLoudness(x);
  if (lx >= mAbsGate) {
    mSum = mSum - mBuffer[count] + x;
    mBuffer[count] = x;
    mBlockLoudness[count] = lx;
    ++count;
  }
  const int n = mWrapped.load(std::memory_order_relaxed) ? mCapacity : count;
  if (n == 0) {
    mUngated = mLoudness.load(std::memory_order_relaxed);
  } else {
    mUngated = MeanSquareToLoudness(mSum / n);
    const double t = mUngated + mRelGate;
    double sum = 0.0;
    int passed = 0;
    // The gate compares each block's stored loudness: the same value as computing it anew,
    // without up to 36000 logarithms per block.
    // Without a branch: adding 0 for a gated block leaves the sum exactly as it was.
    for (int i = 0; i < n; ++i) {
      const bool pass = mBlockLoudness[i] >= t;
      sum += pass ? mBuffer[i] : 0.0;
      passed += pass;
    }
    // The largest stored block lies at or above the mean, so at least one passes.
    if (passed > 0) mLoudness.store(MeanSquareToLoudness(sum / passed), std::memory_order_relaxed);
  }
  if (count >= mCapacity) {
    count = 0;
    mWrapped.store(1, std::memory_order_relaxed);
  }
  mCount.store(count, std::memory_order_relaxed);
}
