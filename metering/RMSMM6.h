#pragma once

#include <atomic>
#include <cstdint>

#include "ChannelPeakHold.h"
#include "ISPD_ITU.h"
#include "WindowRuns.h"

// Channel sets of the RMS meter ("RMS Channel Config").
enum ERMSChannelConfig {
  RMS_CH_STEREO = 0,  // inputs 1, 2
  RMS_CH_LEFT = 1,    // input 1
  RMS_CH_RIGHT = 2,   // input 2
  RMS_CH_4 = 3,       // inputs 1-4
  RMS_CH_6 = 4,       // inputs 1-6
};

// How the RMS meter combines the channels of its set ("RMS Meter Mode").
enum ERMSMeterMode {
  RMS_MODE_SUM = 0,   // sum of the channels' mean squares
  RMS_MODE_AVG3 = 1,  // their average, readings 3 dB up
  RMS_MODE_AVG = 2,   // their average
};

// Level meter of the "RMS" meter type, for up to six channels: per-channel sample
// peak with hold and bar and true peak; over the channel set, the windowed mean
// square ("ML") with its maximum, the mean square since the reset ("IL"), the largest
// sample ("Peak Max") and the crest factor.
//
// Plain class: the owner creates it with a null ring (value-initialised) and calls
// Init, then sets window, mode and offsets. Deleting it frees the ring; it is not copyable,
// as a copy would free the ring twice.
// Values that the editor reads or writes without a lock are atomic (relaxed).
class RMSMM6 {
 public:
  RMSMM6() = default;
  ~RMSMM6();
  RMSMM6(const RMSMM6&) = delete;
  RMSMM6& operator=(const RMSMM6&) = delete;

  // Called as (10, 10000, rate). Sizes the ring for the longest window, starts at the
  // shortest window and ends with Reset. The new ring is made before the old one is freed,
  // so a failed allocation leaves the meter as it was.
  void Init(double minWindowMs, double maxWindowMs, double sampleRate);

  // Clears all running values and readings; rate, window, mode, offsets and ring size stay.
  void Reset();

  // Per-channel hold update with |x| of each input of the set. "one" is ignored.
  void Process_M(double x1, double x2, double x3, double x4, double x5, double x6, double one, int channelSet);

  // Sample peak of the set and, when truePeakOn is not 0, the true-peak detectors. Returns 0.
  int Process_Peak(double x1, double x2, double x3, double x4, double x5, double x6, double truePeakOn, int channelSet);

  // Windowed and long-term mean square of the weighted inputs. "one" is ignored; kind
  // selects the channel weights (1 "BS1770", 2 "Leq(M)", 0 otherwise). Returns 1 when
  // a new windowed value was made.
  int Process_Loudness(double x1, double x2, double x3, double x4, double x5, double x6, double one, int channelSet,
                       int kind);

  // Crest factor in dB (Peak Max over IL, at least 0); refreshes mLongTermDb and mPeakMaxDb.
  double GetCrestVal_db();

  double mSampleRate;
  double* mBuffer = nullptr;  // ring of per-sample channel sums, mCapacity entries
  int mCapacity = 0;
  int mPos;
  int mFull;
  int mSinceValue;
  double mWindowSum;
  std::atomic<double> mMomentaryMS;     // "ML"
  std::atomic<double> mMomentaryMaxMS;  // "ML Max"
  std::atomic<double> mMomentaryDb;     // readings as last shown, written by the plug-in
  std::atomic<double> mMomentaryMaxDb;
  double mLongTermSum;
  int64_t mLongTermCount;           // 64 bits: never wraps in a long measurement
  std::atomic<double> mLongTermMS;  // "IL"
  std::atomic<double> mLongTermDb;
  std::atomic<double> mPeakMax;  // "Peak Max"
  std::atomic<double> mPeakMaxDb;
  double mWindowMinMs;
  double mWindowMaxMs;
  std::atomic<double> mWindowMs;
  int mWindowSamples;
  double mUpdateRatio;
  std::atomic<double> mLevelOffsetDb;  // 3.0 in "AVG+3"
  std::atomic<double> mPeakOffsetDb;
  int mMeterMode = RMS_MODE_SUM;
  ISPD_ITU mTruePeak[6];
  ChannelPeakHold mChannelPeak[6];
  WindowRuns mRuns;  // renews mWindowSum exactly from the window's samples on every value
};
