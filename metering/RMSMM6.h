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

namespace rms {
// Inputs of each channel set: a run of `count` inputs from `first` (0-based).
struct ChannelRun {
  int first;
  int count;
};
// clang-format off
constexpr ChannelRun kSets[5] = {
  {0, 2},  // "Stereo"
  {0, 1},  // "Left"
  {1, 1},  // "Right"
  {0, 4},  // "4 Ch."
  {0, 6},  // "6 Ch."
};
// clang-format on

// An unknown set value meters nothing.
inline ChannelRun SetOf(int channelSet) {
  if (channelSet < 0 || channelSet > RMS_CH_6) return {0, 0};
  return kSets[channelSet];
}
}  // namespace rms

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
// Plain class: the owner creates it (value-initialised) and calls Init, then sets window, mode
// and offsets. It owns nothing beyond itself: every window it takes has exact sums (see
// SetWindow), which its values read from the sums of the window's runs of samples, so it keeps
// none of the samples themselves.
// Values that the editor reads or writes without a lock are atomic (relaxed).
class RMSMM6 {
 public:
  // Called as (10, 10000, rate). Starts at the shortest window (at least one sample) and ends
  // with Reset; allocates nothing.
  void Init(double minWindowMs, double maxWindowMs, double sampleRate);

  // Clears all running values and readings; rate, window, mode and offsets stay.
  void Reset();

  // The window, in ms: one other than the current one, within the range Init was given (both
  // ends included) and with exact sums at the rate (WindowRuns::Fits) is taken with its overlap,
  // 0.75 below 400 ms and 1 - 100 / window from there (a value about every 100 ms), the meter is
  // reset and true comes back; any other changes nothing. From 8 to 384 kHz every window from
  // 10 ms to 10 s has exact sums: below 400 ms fewer than 4 runs, from there one run a 100 ms.
  bool SetWindow(double windowMs);

  // Per-channel hold update with |x| of each input of the set. "one" is ignored. The reference
  // the audio path's kernels equal bit for bit; the audio path runs MeterFrames or HoldFrames.
  void Process_M(double x1, double x2, double x3, double x4, double x5, double x6, double one, int channelSet);

  // Sample peak of the set and, when truePeakOn is not 0, the true-peak detectors. Returns 0.
  // The reference the audio path's kernel equals bit for bit; the audio path runs MeterFrames.
  int Process_Peak(double x1, double x2, double x3, double x4, double x5, double x6, double truePeakOn, int channelSet);

  // count frames of six interleaved inputs (frame i at frames + 6 i): as Process_M on each frame,
  // to the last bit, the channels side by side over all frames at once.
  void HoldFrames(const double* frames, int count, int channelSet);

  // Windowed and long-term mean square of the weighted inputs. "one" is ignored; kind
  // selects the channel weights (1 "BS1770", 2 "Leq(M)", 0 otherwise). Returns 1 when
  // a new windowed value was made. The reference the audio path's kernel equals bit for bit;
  // the audio path runs MeterFrames.
  int Process_Loudness(double x1, double x2, double x3, double x4, double x5, double x6, double one, int channelSet,
                       int kind);

  // count frames of six interleaved inputs and their weighted inputs (input k of frame i at
  // weighted[8 i + k]): as Process_M and Process_Peak with the true peaks on on each frame, and
  // Process_Loudness on its weighted inputs, to the last bit; each channel's true peaks over all
  // frames, then the holds, the largest sample and the windows stepping through the frames side
  // by side. weighted null takes the frames as the weighted inputs (a weighting that passes them
  // through). Returns the number of windowed values made.
  int MeterFrames(const double* frames, const double* weighted, int count, int channelSet, int kind);

  // Crest factor in dB (Peak Max over IL, at least 0); refreshes mLongTermDb and mPeakMaxDb.
  double GetCrestVal_db();

  // Names: "MS" is a mean square, "Ms" milliseconds, "Db" a level in dB as last shown
  // (rounded to a tenth, offsets applied; written by the plug-in and the editor).
  double mSampleRate;                   // Hz
  int mPos;                             // samples in the window while it fills, 0 once it is full
  int mFull;                            // 1 once the window has been filled since the reset
  int mSinceValue;                      // samples since the last windowed value
  double mWindowSum;                    // sum of the window's channel sums so far; once full, at its last value
  std::atomic<double> mMomentaryMS;     // "ML": mean square over the window
  std::atomic<double> mMomentaryMaxMS;  // "ML Max": largest mMomentaryMS since the reset
  std::atomic<double> mMomentaryDb;     // dB: "ML" as last shown
  std::atomic<double> mMomentaryMaxDb;  // dB: "ML Max" as last shown
  double mLongTermSum;                  // sum of every channel sum since the reset
  int64_t mLongTermCount;               // samples since the reset; 64 bits never wrap in a measurement
  std::atomic<double> mLongTermMS;      // "IL": mean square since the reset
  std::atomic<double> mLongTermDb;      // dB: "IL" as last shown
  std::atomic<double> mPeakMax;         // "Peak Max": largest sample magnitude of the set since the reset
  std::atomic<double> mPeakMaxDb;       // dB: "Peak Max" as last shown
  double mWindowMinMs;                  // shortest window, ms
  double mWindowMaxMs;                  // longest window, ms
  std::atomic<double> mWindowMs;        // window, ms
  int mWindowSamples;                   // window, samples
  double mUpdateRatio;                  // overlap of consecutive windowed values, 0..1 (set with the window)
  std::atomic<double> mLevelOffsetDb;   // dB added to the level readings: 3.0 in "AVG+3", else 0
  std::atomic<double> mPeakOffsetDb;    // dB added to the peak readings: 0
  int mMeterMode = RMS_MODE_SUM;        // ERMSMeterMode
  ISPD_ITU mTruePeak[6];                // true-peak detectors of the six inputs
  ChannelPeakHold mChannelPeak[6];      // sample-peak holds and bars of the six inputs
  WindowRuns mRuns;                     // the window's exact sum on every value, from the runs of its samples

 private:
  // MeterFrames' true peaks, each channel over all frames.
  void TruePeakFrames(const double* frames, int count, int channelSet);
};
