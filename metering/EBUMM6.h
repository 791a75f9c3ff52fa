#pragma once

#include "ChannelPeakHold.h"
#include "ISPD_ITU.h"
#include "KFilterStage.h"
#include "LRA.h"
#include "RMSInt.h"
#include "RMS_MS.h"

// Channel configurations of the EBU meter ("EBU Channel Config").
enum EEBUChannelConfig {
  EBU_CH_1_0 = 0,
  EBU_CH_2_0 = 1,
  EBU_CH_4_0 = 2,
  EBU_CH_4_1 = 3,
  EBU_CH_5_1 = 4,
};

// EBU R128 loudness meter for up to six channels: per-channel true peak with hold and bar,
// K-weighted momentary (400 ms) and short-term (3 s) loudness with their maxima, gated
// integrated loudness and loudness range.
// Plain class: the owner creates it with null buffers (value-initialised) and calls Init;
// deleting it frees the buffers. Not copyable: a copy would free them twice.
class EBUMM6 {
 public:
  EBUMM6() = default;
  ~EBUMM6();
  EBUMM6(const EBUMM6&) = delete;
  EBUMM6& operator=(const EBUMM6&) = delete;

  // Builds everything for the rate and resets; may be called again (buffers are renewed).
  // Every buffer is allocated before anything changes, so a failed allocation leaves the
  // meter as it was.
  void Init(double sampleRate);

  // Clears all running state; rate, windows and filter design stay.
  void Reset();

  // True peak and holds for one multichannel sample. The reference the audio path's kernels equal
  // bit for bit; the audio path runs ProcessFrames.
  void Process_M1(double x1, double x2, double x3, double x4, double x5, double x6, int channelConfig);

  // The true-peak detectors drained as the silence after the last input would drain them, the
  // holds and bars taking what comes out; the loudness windows do not move.
  void DrainTruePeak(int channelConfig);

  // Loudness for one multichannel sample; the integrators take blocks only while integrate != 0.
  // The reference the audio path's kernels equal bit for bit; the audio path runs ProcessFrames.
  void Process1(double x1, double x2, double x3, double x4, double x5, double x6, int channelConfig, int integrate);

  // count frames of six interleaved inputs (frame i at frames + 6 i): as Process_M1 and then
  // Process1 on each frame, to the last bit, with each part running over many frames at once.
  void ProcessFrames(const double* frames, int count, int channelConfig, int integrate);

  ISPD_ITU mTruePeak[6];            // true-peak detectors of the six inputs
  KFilterStage mKShelf[6];          // K-weighting high shelf of each input
  KFilterStage mKHighPass[6];       // K-weighting high-pass of each input, after the shelf
  RMS_MS mMomentary;                // 400 ms window, a block every 100 ms ("ML")
  RMS_MS mShortTerm;                // 3 s window, a block every 100 ms ("SL")
  RMSInt mIntegrated;               // gated integrated loudness of the momentary blocks ("IL")
  LRA mRange;                       // loudness range of the short-term blocks ("LRA")
  ChannelPeakHold mChannelPeak[6];  // true-peak holds and bars of the six inputs

 private:
  // The weighted sums of n frames into both windows, and their blocks into the integrators.
  void Windows(const double* sums, int n, int integrate);
};
