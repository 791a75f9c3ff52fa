#include "LRA.h"

#include <cmath>

#include "LoudnessMath.h"

namespace {
// A small linear congruential generator; the sort's result does not depend on it.
inline unsigned NextRandom(unsigned& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

inline void Swap(double& x, double& y) {
  const double t = x;
  x = y;
  y = t;
}
}  // namespace

void LRA::Init(int capacity) {
  mCapacity = capacity;
  delete[] mBuffer;
  delete[] mWork;
  delete[] mBlockLoudness;
  mBuffer = new double[capacity]();
  mWork = new double[capacity]();
  mBlockLoudness = new double[capacity]();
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

void LRA::Reset() {
  for (int i = 0; i < mCapacity; ++i) {
    mBuffer[i] = 0.0;
    mWork[i] = 0.0;
    mBlockLoudness[i] = 0.0;
  }
  if (mStackLo && mStackHi)
    for (int i = 0; i < kStackSize; ++i) mStackLo[i] = mStackHi[i] = 0;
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
    mSum = mSum - mBuffer[count] + x;
    mBuffer[count] = x;
    mBlockLoudness[count] = lx;
    ++count;
    mUngated = MeanSquareToLoudness(mSum / (wrapped ? mCapacity : count));
  }
  const int n = wrapped ? mCapacity : count;
  if (n > 0) {
    mThreshold = mUngated + mRelGate;
    // Copy and gate in one pass, on each block's stored loudness.
    int k = 0;
    const double threshold = mThreshold;
    for (int i = 0; i < n; ++i) {
      mWork[k] = mBuffer[i];
      k += mBlockLoudness[i] >= threshold;
    }
    mGatedCount = k;
    if (k > 0) {
      const int iLow = static_cast<int>(std::floor(mLowPercentile * (k - 1) / 100.0 + 0.5));
      const int iHigh = static_cast<int>(std::floor((k - 1) * mHighPercentile / 100.0 + 0.5));
      // Only the two percentile entries are read, so only their ranges are sorted.
      SortAround(mWork, k, iLow, iHigh);
      mLowLoudness = MeanSquareToLoudness(mWork[iLow]);
      mHighLoudness = MeanSquareToLoudness(mWork[iHigh]);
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

void LRA::Sort(double* a, int k) { SortAround(a, k, -1, -1); }

void LRA::SortAround(double* a, int k, int want1, int want2) {
  const bool all = want1 < 0 && want2 < 0;
  unsigned seed = 0x9E3779B9u ^ static_cast<unsigned>(k);
  int* lo = mStackLo;
  int* hi = mStackHi;
  lo[0] = 0;
  hi[0] = k;
  int i = 0;
  while (i >= 0) {
    const int b = lo[i];
    const int e = hi[i] - 1;
    if (b >= e || !(all || (want1 >= b && want1 <= e) || (want2 >= b && want2 <= e))) {
      --i;
      continue;
    }
    // Pivot: the median of three entries at pseudo-random places, so that no order of the
    // store (sorted, constant, saw-tooth from a repeating programme) makes the splits
    // lopsided; the partition runs without data-dependent branches, and when nothing lies
    // below the pivot its equal keys are gathered too. With the first entry as pivot, a
    // sorted or constant store split one element off per pass: k^2 / 2 steps on the audio
    // thread, a third of a second for a full store.
    const unsigned span = static_cast<unsigned>(e - b + 1);
    const int q1 = b + static_cast<int>(NextRandom(seed) % span);
    const int mid = b + static_cast<int>(NextRandom(seed) % span);
    const int q3 = b + static_cast<int>(NextRandom(seed) % span);
    if (a[mid] < a[q1]) Swap(a[mid], a[q1]);
    if (a[q3] < a[q1]) Swap(a[q3], a[q1]);
    if (a[q3] < a[mid]) Swap(a[q3], a[mid]);
    Swap(a[b], a[mid]);
    const double p = a[b];
    int s = b + 1;
    for (int j = b + 1; j <= e; ++j) {
      const double x = a[j];
      a[j] = a[s];
      a[s] = x;
      s += x < p;
    }
    Swap(a[b], a[s - 1]);
    // [b, L) below the pivot, [L, R) equal to it and in place, [R, e] above or equal.
    const int L = s - 1;
    int R = s;
    if (L == b) {
      for (int j = R; j <= e; ++j) {
        const double x = a[j];
        a[j] = a[R];
        a[R] = x;
        R += x <= p;
      }
    }
    lo[i + 1] = R;
    hi[i + 1] = hi[i];
    hi[i] = L;
    ++i;
    if (hi[i] - lo[i] > hi[i - 1] - lo[i - 1]) {
      const int tl = lo[i], th = hi[i];
      lo[i] = lo[i - 1];
      hi[i] = hi[i - 1];
      lo[i - 1] = tl;
      hi[i - 1] = th;
    }
  }
}
