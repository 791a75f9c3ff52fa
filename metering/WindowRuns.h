#pragma once

#include <climits>
#include <cmath>

#include "VectorUnit.h"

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

  // Whether a window of W samples with the block step of its update ratio has exact sums: a
  // window whose blocks do not start on the run grid, or that holds more runs than kept, has
  // none and keeps its running sum.
  static bool Fits(int windowSamples, double updateRatio);

  // Clears the runs for a window of W samples and the block step of its update ratio.
  void Start(int windowSamples, double updateRatio);

  // Whether the window started has exact sums (Fits).
  bool Exact() const { return mExact; }

  // The run in progress, held aside by the caller that adds the values, so that it stays in
  // registers while the caller writes its own samples to memory.
  struct Current {
    double sum;
    int count;
  };
  Current TakeCurrent() const { return {mCurrent, mCurrentCount}; }
  void GiveCurrent(const Current& c) {
    mCurrent = c.sum;
    mCurrentCount = c.count;
  }

  // Adds s to the run in progress c.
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
  // The sum of the window's samples, on the sample that completes a block of an exact window.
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

// A sliding window's running values, held aside by the meter over a run of samples so that they
// stay in registers, and the step both meters' windows take: the running sum, the ring (the EBU
// windows'; the RMS meter keeps none and passes null), the runs of the exact sums and the count
// to the next value, which comes once more than (1 - ratio) W samples have passed since the last.
struct SlidingRun {
  SlidingRun(double* ringOf, int length, double updateRatio, const WindowRuns& runs, bool isFull, double runningSum,
             int position, int sinceValue)
      : ring(ringOf),
        W(length),
        after(CountAbove((1.0 - updateRatio) * length)),
        exact(runs.Exact()),
        full(isFull),
        sum(runningSum),
        pos(position),
        since(sinceValue),
        current(runs.TakeCurrent()) {}

  // v into the window. Ring: the window keeps its samples in the ring, else nothing leaves it
  // (an exact window's values read the runs). onFull(sum) comes on the sample that fills the
  // window, before anything leaves it. Returns -1 while the window is still filling (sum: the
  // samples so far), else 1 when a value came with v (sum: its sum), 0 when none did.
  // On a plain sample (Plain: see Plain()) the tests that cannot pass there are left out and
  // the counts left for EndPlain; the sums take the same steps.
  template <bool Ring, bool Plain, typename OnFull>
  VEXLORA_KERNEL_INLINE int Step(WindowRuns& runs, double v, OnFull onFull) {
    sum = sum + v;
    double old = 0.0;
    if constexpr (Ring) {
      // Before the window is full, no sample leaves it: what the ring held before the reset is silence.
      if (Plain || full) old = ring[pos];
      ring[pos] = v;
    }
    ++pos;
    if constexpr (Plain) {
      current.sum += v;
    } else {
      Count(runs, v);
      if (pos == W) {
        pos = 0;
        if (!full) {
          onFull(sum);
          full = true;
        }
      } else if (!full) {
        return -1;
      }
    }
    sum = sum - old;
    if (sum < 0.0)  // rounding must not make it negative
      sum = 0.0;
    return Plain ? 0 : Value(runs);
  }

  // The step of an exact window, once full, for an owner that reads its sum only at its values:
  // the runs and the count alone. Returns 1 when a value came with v (sum: its sum), else 0.
  inline int StepRuns(WindowRuns& runs, double v) {
    Count(runs, v);
    return Value(runs);
  }

  // How many of the next samples are plain: with the window full, none of them wraps the
  // ring, ends a run of the exact sums or brings a value.
  inline int Plain(const WindowRuns& runs) const {
    if (!full) return 0;
    long long plain = W - 1 - pos;
    const long long toValue = static_cast<long long>(after) - since;
    const long long toRunEnd = runs.BeforeRunEnd(current);
    if (toValue < plain) plain = toValue;
    if (toRunEnd < plain) plain = toRunEnd;
    return plain > 0 ? static_cast<int>(plain) : 0;
  }

  // After count plain steps.
  inline void EndPlain(int count) {
    since += count;
    current.count += count;
  }

  inline void Count(WindowRuns& runs, double v) {
    ++since;
    runs.Add(v, current);
  }
  inline int Value(WindowRuns& runs) {
    if (!(since > after)) return 0;
    since = 0;
    // Every value reads the sum of its own samples, whatever has left the window before.
    if (exact) sum = runs.WindowSum(current);
    return 1;
  }

  // The values back to their owner.
  inline void Give(double& runningSum, int& position, int& sinceValue, WindowRuns& runs) const {
    runningSum = sum;
    position = pos;
    sinceValue = since;
    runs.GiveCurrent(current);
  }

  double* ring;
  int W;
  int after;  // a value comes once more samples than this have passed since the last
  bool exact;
  bool full;
  double sum;
  int pos;
  int since;
  WindowRuns::Current current;
};
