#include "RMSInt.h"

#include "LoudnessMath.h"

void RMSInt::Init(int capacity)
{
  mCapacity = capacity;
  delete[] mBuffer;
  mBuffer = new double[capacity]();
  mAbsGate = -70.0;
  mRelGate = -10.0;
  Reset();
}

void RMSInt::Reset()
{
  for (int i = 0; i < mCapacity; ++i)
    mBuffer[i] = 0.0;
  mSum = 0.0;
  mCount.store(0, std::memory_order_relaxed);
  mWrapped.store(0, std::memory_order_relaxed);
  mUngated = -141.0;
  mLoudness.store(-141.0, std::memory_order_relaxed);
}

void RMSInt::Process(double x)
{
  int count = mCount.load(std::memory_order_relaxed);
  if (MeanSquareToLoudness(x) >= mAbsGate)
  {
    mSum = mSum - mBuffer[count] + x;
    mBuffer[count] = x;
    ++count;
  }
  const int n = mWrapped.load(std::memory_order_relaxed) ? mCapacity : count;
  if (n == 0)
  {
    mUngated = mLoudness.load(std::memory_order_relaxed);
  }
  else
  {
    mUngated = MeanSquareToLoudness(mSum / n);
    const double t = mUngated + mRelGate;
    double sum = 0.0;
    int passed = 0;
    for (int i = 0; i < n; ++i)
    {
      const double v = mBuffer[i];
      if (MeanSquareToLoudness(v) >= t)
      {
        sum += v;
        ++passed;
      }
    }
    // The largest stored block lies at or above the mean, so at least one passes.
    if (passed > 0)
      mLoudness.store(MeanSquareToLoudness(sum / passed), std::memory_order_relaxed);
  }
  if (count >= mCapacity)
  {
    count = 0;
    mWrapped.store(1, std::memory_order_relaxed);
  }
  mCount.store(count, std::memory_order_relaxed);
}
