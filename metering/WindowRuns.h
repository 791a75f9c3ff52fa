#pragma once

#include <climits>
#include <cmath>

// Exact sums of a sliding window with block output. A running sum that adds each new value
// and subtracts the one leaving the window loses the small values to rounding beside one huge
// value (a feedback blow-up upstream) and never gets them back. The blocks of a window of W
// samples come when it first fills and then every D samples, so every block's window starts
// on a multiple of D after the reset: it is the last floor(W / D) whole runs of D samples and
// the samples of the run in progress. Each run is summed afresh, so a block's sum holds its
// own samples only, for one addition per sample and one per run and block.
// Plain record, no allocation: the owner starts it on every reset and adds every value.
class WindowRuns {
 public:
  // Most whole runs one window may hold (a 10 s window with a block every 100 ms holds 99).
  static constexpr int kMaxRuns = 128;

  // Samples from one block to the next: a block completes when more than (1 - r) W samples
  // have passed since the previous one.
  static int BlockStep(int windowSamples, double updateRatio);

  // Clears the runs for a window of W samples and the block step of its update ratio.
  void Start(int windowSamples, double updateRatio);

  // A window whose blocks do not start on the run grid, or that holds more runs than kept,
  // has no exact sum and keeps its running sum.
  bool Exact() const { return mExact; }

  inline void Add(double s) {
    Current c = TakeCurrent();
    Add(s, c);
    GiveCurrent(c);
  }

  // The sum of the window's samples, on the sample that completes a block of an exact window.
  inline double WindowSum() const { return WindowSum(TakeCurrent()); }

  // The run in progress, held aside by a caller that adds many values in a row, so that it
  // stays in registers while the caller writes its own samples to memory.
  struct Current {
    double sum;
    int count;
  };
  Current TakeCurrent() const { return {mCurrent, mCurrentCount}; }
  void GiveCurrent(const Current& c) {
    mCurrent = c.sum;
    mCurrentCount = c.count;
  }

  // Add and WindowSum with the run in progress held aside.
  inline void Add(double s, Current& c) {
    c.sum += s;
    if (++c.count == mStep) {
      mRuns[mNext] = c.sum;
      mNext = mNext + 1 == kMaxRuns ? 0 : mNext + 1;
      c.sum = 0.0;
      c.count = 0;
    }
  }
  // Values that can be added before the next one ends the run in progress.
  int BeforeRunEnd(const Current& c) const { return mStep - 1 - c.count; }
  inline double WindowSum(const Current& c) const {
    double sum = 0.0;
    int i = mNext - mRunsPerWindow;
    if (i < 0) i += kMaxRuns;
    for (int k = 0; k < mRunsPerWindow; ++k) {
      sum += mRuns[i];
      i = i + 1 == kMaxRuns ? 0 : i + 1;
    }
    return sum + c.sum;
  }

 private:
  double mRuns[kMaxRuns];  // sums of the last completed runs, a ring
  int mNext;               // next write position in mRuns
  int mStep;               // D, samples per run
  int mRunsPerWindow;      // floor(W / D)
  int mCurrentCount;       // samples in the run in progress
  double mCurrent;         // their sum
  bool mExact;
};

// The count after which something comes: a count i is above x exactly when it is above
// floor(x). A threshold past the int range is never reached, one below it always.
inline int CountAbove(double x) {
  if (!(x < static_cast<double>(INT_MAX))) return INT_MAX;  // and NaN: no count is above it
  if (x < static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(std::floor(x));
}
