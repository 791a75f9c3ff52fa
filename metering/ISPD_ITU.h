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

  // Clears ring, write position, mPeak and mMaxPeak; keeps tables, factor and gain.
  void Reset();

  // Feeds silence for as long as the last input is still in the filter, so a transient in
  // the last samples before the signal ends reaches mMaxPeak.
  void Drain();

  double mTaps4x[48];            // 4x table, entry 4k + p: coefficient k of phase p
  double mTaps2x[48];            // 2x table, symmetric
  const double* mActiveTaps;     // the table of mFactor (not read without oversampling)
  double mTapSum;                // sum of the active table's 48 taps (1 without oversampling)
  double mGain;                  // 1 / mTapSum: unity gain at DC
  int mFactor;                   // oversampling factor: 4, 2 or 1
  int mTapCount;                 // taps per table, 48
  double mRing[48];              // last 48 values of the upsampled stream
  int mRingPos;                  // where the next upsampled value goes into mRing
  double mPeak;                  // true peak (linear amplitude) of the last input sample, gain applied
  std::atomic<double> mMaxPeak;  // largest mPeak since the reset
};
