#pragma once

#include <atomic>

// True-peak detector for one channel: oversamples the input with a 48-tap
// polyphase FIR (4x up to 48 kHz, 2x up to 96 kHz, none above) and reports
// the largest interpolated magnitude of each input sample.
//
// Plain class without constructor: the owner creates it zeroed and calls Init.
// mMaxPeak is read by the editor without a lock, hence atomic (relaxed).
class ISPD_ITU {
 public:
  // Loads the tables and picks factor, table and gain for the rate; clears the state.
  void Init(double sampleRate);

  // One input sample: sets mPeak and raises mMaxPeak.
  void Process(double x);

  // Process on count detectors set up for one rate, x[k] for detector k, with the detectors
  // side by side in vector lanes: the same readings, to the last bit.
  static void ProcessChannels(ISPD_ITU* detectors, const double* x, int count);

  // n samples x[0], x[stride], ...: as n calls of Process, with peaks[i * peakStride] = mPeak
  // after sample i; the samples side by side in vector lanes, to the last bit.
  void ProcessRun(const double* x, int stride, int n, double* peaks, int peakStride);

  // Samples a run takes in one go (longer runs go in pieces).
  static constexpr int kMaxRun = 128;

  // Clears ring, write position, mPeak and mMaxPeak; keeps tables, factor and gain.
  void Reset();

  // Feeds silence for as long as the last input is still in the filter, so a transient in
  // the last samples before the signal ends reaches mMaxPeak.
  void Drain();

  // How many silent inputs Drain feeds: 0 without oversampling.
  int DrainLength() const { return mFactor > 1 ? mTapCount / mFactor - 1 : 0; }

  double mTaps4x[48];            // 4x table, entry 4k + p: coefficient k of phase p
  double mTaps2x[48];            // 2x table, symmetric
  const double* mActiveTaps;     // the table of mFactor (not read without oversampling)
  double mPhaseTaps[48];         // mActiveTaps in reverse: lane i of the taps of step m at m L + i
  double mTapSum;                // sum of the active table's 48 taps (1 without oversampling)
  double mGain;                  // 1 / mTapSum: unity gain at DC
  int mFactor;                   // oversampling factor: 4, 2 or 1
  int mTapCount;                 // taps per table, 48
  double mRing[48];              // last 48 values of the upsampled stream
  int mRingPos;                  // where the next upsampled value goes into mRing
  double mPeak;                  // true peak (linear amplitude) of the last input sample, gain applied
  std::atomic<double> mMaxPeak;  // largest mPeak since the reset
};
