#include "LRA.h"

#include "LoudnessMath.h"

#include <cmath>

namespace
{
inline void Swap(double& x, double& y)
{
  const double t = x;
  x = y;
  y = t;
}
} // namespace

void LRA::Init(int capacity)
{
  mCapacity = capacity;
  delete[] mBuffer;
  delete[] mWork;
  mBuffer = new double[capacity]();
  mWork = new double[capacity]();
  mAbsGate = -70.0;
  mRelGate = -20.0;
  mLowPercentile = 10.0;
  mHighPercentile = 95.0;
  delete[] mStackLo;
  delete[] mStackHi;
  mStackLo = new int[kStackSize]();
  mStackHi = new int[kStackSize]();
  mUngated = -144.0;
  mThreshold = -164.0;
  mGatedCount = 0;
  mLowLoudness = -144.0;
  mHighLoudness = -144.0;
  Reset();
}

void LRA::Reset()
{
  for (int i = 0; i < mCapacity; ++i)
  {
    mBuffer[i] = 0.0;
    mWork[i] = 0.0;
  }
  if (mStackLo && mStackHi)
    for (int i = 0; i < kStackSize; ++i)
      mStackLo[i] = mStackHi[i] = 0;
  mRange.store(0.0, std::memory_order_relaxed);
  mSum = 0.0;
  mCount.store(0, std::memory_order_relaxed);
  mWrapped.store(0, std::memory_order_relaxed);
}

void LRA::Process(double x)
{
  int count = mCount.load(std::memory_order_relaxed);
  const bool wrapped = mWrapped.load(std::memory_order_relaxed) != 0;
  if (MeanSquareToLoudness(x) >= mAbsGate)
  {
    mSum = mSum - mBuffer[count] + x;
    mBuffer[count] = x;
    ++count;
    mUngated = MeanSquareToLoudness(mSum / (wrapped ? mCapacity : count));
  }
  const int n = wrapped ? mCapacity : count;
  if (n > 0)
  {
    mThreshold = mUngated + mRelGate;
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
      const double v = mBuffer[i];
      mWork[i] = v;
      if (MeanSquareToLoudness(v) >= mThreshold)
        mWork[k++] = v;
    }
    mGatedCount = k;
    if (k > 0)
    {
      Sort(mWork, k);
      const int iLow = static_cast<int>(std::floor(mLowPercentile * (k - 1) / 100.0 + 0.5));
      const int iHigh = static_cast<int>(std::floor((k - 1) * mHighPercentile / 100.0 + 0.5));
      mLowLoudness = MeanSquareToLoudness(mWork[iLow]);
      mHighLoudness = MeanSquareToLoudness(mWork[iHigh]);
      const double range = mHighLoudness - mLowLoudness;
      mRange.store(range > 0.0 ? range : 0.0, std::memory_order_relaxed);
    }
  }
  if (count == mCapacity)
  {
    count = 0;
    mWrapped.store(1, std::memory_order_relaxed);
  }
  mCount.store(count, std::memory_order_relaxed);
}

void LRA::Sort(double* a, int k)
{
  int* lo = mStackLo;
  int* hi = mStackHi;
  lo[0] = 0;
  hi[0] = k;
  int i = 0;
  while (i >= 0)
  {
    const int b = lo[i];
    const int e = hi[i] - 1;
    if (b >= e)
    {
      --i;
      continue;
    }
    // Median of three as pivot, and partition scans that stop on keys equal to it: a sorted
    // or constant store (a steady tone) would otherwise split one element off per pass,
    // costing k^2 / 2 steps on the audio thread.
    const int mid = b + (e - b) / 2;
    if (a[mid] < a[b])
      Swap(a[mid], a[b]);
    if (a[e] < a[b])
      Swap(a[e], a[b]);
    if (a[e] < a[mid])
      Swap(a[e], a[mid]);
    Swap(a[b], a[mid]);
    const double p = a[b];
    int L = b;
    int R = e;
    while (L < R)
    {
      while (a[R] > p && L < R)
        --R;
      if (L < R)
        a[L++] = a[R];
      while (L < R && a[L] < p)
        ++L;
      if (L < R)
        a[R--] = a[L];
    }
    a[L] = p;
    lo[i + 1] = L + 1;
    hi[i + 1] = hi[i];
    hi[i] = L;
    ++i;
    if (hi[i] - lo[i] > hi[i - 1] - lo[i - 1])
    {
      const int tl = lo[i], th = hi[i];
      lo[i] = lo[i - 1];
      hi[i] = hi[i - 1];
      lo[i - 1] = tl;
      hi[i - 1] = th;
    }
  }
}
