#pragma once

#include <atomic>

#include "WindowRuns.h"

// Sliding mean square of the weighted channel sum over a window, with block output:
// a block completes when the window is first full and then every (1 - ratio) x W samples.
// Plain class: the owner creates it with a null ring (value-initialised) and calls Init;
// deleting it frees the ring. Not copyable: a copy would free the ring twice.
class RMS_MS {
 public:
  RMS_MS() = default;
  ~RMS_MS();
  RMS_MS(const RMS_MS&) = delete;
  RMS_MS& operator=(const RMS_MS&) = delete;

  // Allocates a zeroed ring of int(window in s x rate) values and resets. The new ring is made
  // before the old one is freed, so a failed allocation leaves the window as it was.
  void Init(double windowMs, double updateRatio, double sampleRate);

  // Exchanges ring, window and ratio with other (both then want a Reset): an owner sets up
  // fresh windows first and takes them over only once nothing can fail any more.
  void SwapSetUp(RMS_MS& other);

  // Zeroes the running values; the readings as shown go back to -144. The ring is left as it
  // is: no sample leaves the window before the window has been filled again.
  void Reset();

  // n samples' channel-weighted sums of squares, s[i * stride] for sample i, into two windows side
  // by side, so that their steps overlap: onBlockA(mean square) on each sample that completes a
  // block of a, onBlockB of b.
  template <typename OnBlockA, typename OnBlockB>
  static inline void ProcessSumsOfBoth(RMS_MS& a, RMS_MS& b, const double* s, int stride, int n, OnBlockA onBlockA,
                                       OnBlockB onBlockB);

  // Sum of G_i y_i^2 over the channels of the configuration.
  static inline double WeightedSum(const double* y, int channelConfig);

  double* mBuffer = nullptr;     // ring of the last mWindowSamples weighted sums of squares (since the reset)
  double mWindowMs;              // window length, milliseconds
  int mWindowSamples;            // window length W, samples (at least 1)
  double mUpdateRatio;           // overlap of consecutive blocks, 0..1 (0.75: a block every W / 4)
  int mPos;                      // next write position in mBuffer
  double mSum;                   // running sum of the ring's values
  std::atomic<double> mValue;    // mean square of the last completed block
  std::atomic<double> mMax;      // largest window mean square since the reset
  std::atomic<double> mMaxDb;    // LUFS: loudness of mMax as last shown, rounded to a tenth
  std::atomic<double> mValueDb;  // LUFS: loudness of mValue as last shown, rounded to a tenth
  std::atomic<int> mFull;        // 1 once the window has been filled since the reset
  int mBlockReady;               // 1 when the last sample completed a block
  int mSinceBlock;               // samples since the last completed block
  WindowRuns mRuns;              // renews mSum exactly from the window's samples on every block

 private:
  class Run;
};

namespace ebu {
// Inputs used and channel weights G_i of "1.0", "2.0", "4.0", "4.1" and "5.1".
constexpr int kConfigCount = 5;
constexpr int kChannelsUsed[kConfigCount] = {1, 2, 4, 5, 6};
// clang-format off
constexpr double kWeights[kConfigCount][6] = {
  {1.0, 0.0, 0.0, 0.0, 0.0, 0.0},
  {1.0, 1.0, 0.0, 0.0, 0.0, 0.0},
  {1.0, 1.0, 1.41, 1.41, 0.0, 0.0},
  {1.0, 1.0, 1.41, 1.41, 0.0, 0.0},
  {1.0, 1.0, 1.0, 0.0, 1.41, 1.41},  // L, R, C, LFE, Ls, Rs
};
// clang-format on

// An unknown configuration value is taken as the nearest known one.
inline int ClampConfig(int channelConfig) {
  return channelConfig < 0 ? 0 : (channelConfig >= kConfigCount ? kConfigCount - 1 : channelConfig);
}
}  // namespace ebu

inline double RMS_MS::WeightedSum(const double* y, int channelConfig) {
  const int cfg = ebu::ClampConfig(channelConfig);
  const double* g = ebu::kWeights[cfg];
  const int used = ebu::kChannelsUsed[cfg];
  double s = 0.0;
  for (int i = 0; i < used; ++i) s += g[i] * (y[i] * y[i]);
  return s;
}

// A window's running values held aside over a run of sums, written back at its end. They stay
// in registers while the samples go to the ring.
class RMS_MS::Run {
 public:
  explicit Run(RMS_MS& w)
      : mW(w),
        mWindow(w.mBuffer, w.mWindowSamples, w.mUpdateRatio, w.mRuns, w.mFull.load(std::memory_order_relaxed) != 0,
                w.mSum, w.mPos, w.mSinceBlock) {}

  // The step for sample i of the run; true when it completed a block, whose mean
  // square BlockValue() then gives. Plain: on a plain sample (see Plain()). Apart from the RMS
  // meter's window: the ring is kept, exact sums or not, as the maximum follows the running sum
  // on every sample.
  template <bool Plain = false>
  inline bool Step(int i, double v) {
    const int block = mWindow.Step<true, Plain>(mW.mRuns, v, [&](double sum) {
      mW.mMax.store(sum / mWindow.W, std::memory_order_relaxed);
      mW.mFull.store(1, std::memory_order_relaxed);
    });
    if (block < 0) return false;
    if (mWindow.sum > mLargestSum) mLargestSum = mWindow.sum;
    if (!block) return false;
    mBlockValue = mWindow.sum / mWindow.W;
    mW.mValue.store(mBlockValue, std::memory_order_relaxed);
    mLastBlock = i;
    return true;
  }
  double BlockValue() const { return mBlockValue; }

  // How many of the next samples are plain: with the window full, none of them wraps the
  // ring, ends a run of the exact sums or completes a block.
  inline int Plain() const { return mWindow.Plain(mW.mRuns); }

  // After count plain steps.
  inline void EndPlain(int count) { mWindow.EndPlain(count); }

  // After n samples.
  inline void Finish(int n) {
    RMS_MS& w = mW;
    const double largest = mLargestSum / mWindow.W;
    if (largest > w.mMax.load(std::memory_order_relaxed)) w.mMax.store(largest, std::memory_order_relaxed);
    mWindow.Give(w.mSum, w.mPos, w.mSinceBlock, w.mRuns);
    w.mBlockReady = mLastBlock == n - 1 ? 1 : 0;
  }

 private:
  RMS_MS& mW;
  SlidingRun mWindow;
  // The maximum follows the sliding window on every sample, so it does not depend on where a
  // short burst falls on the block grid. It is kept on the sums and divided once: rounding a
  // quotient by W is monotone, so the largest sum gives the largest mean square, to the bit.
  double mLargestSum = 0.0;
  double mBlockValue = 0.0;
  int mLastBlock = -1;
};

template <typename OnBlockA, typename OnBlockB>
inline void RMS_MS::ProcessSumsOfBoth(RMS_MS& a, RMS_MS& b, const double* s, int stride, int n, OnBlockA onBlockA,
                                      OnBlockB onBlockB) {
  Run runA(a), runB(b);
  for (int i = 0; i < n;) {
    // Most samples only add and subtract: those are stepped in a row without the tests.
    const int plainA = runA.Plain(), plainB = runB.Plain();
    int plain = plainA < plainB ? plainA : plainB;
    if (plain > n - i) plain = n - i;
    for (int k = 0; k < plain; ++k, ++i) {
      const double v = s[i * stride];
      runA.Step<true>(i, v);
      runB.Step<true>(i, v);
    }
    runA.EndPlain(plain);
    runB.EndPlain(plain);
    if (i == n) break;
    const double v = s[i * stride];
    if (runA.Step(i, v)) onBlockA(runA.BlockValue());
    if (runB.Step(i, v)) onBlockB(runB.BlockValue());
    ++i;
  }
  runA.Finish(n);
  runB.Finish(n);
}
