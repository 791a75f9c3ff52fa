#include "EBUMM6.h"

// The windows and the integrators free what they own.
EBUMM6::~EBUMM6() = default;

void EBUMM6::Init(double sampleRate) {
  // The windows for the new rate are made aside and taken over once nothing can fail.
  RMS_MS momentary{};
  RMS_MS shortTerm{};
  momentary.Init(400.0, 0.75, sampleRate);
  shortTerm.Init(3000.0, 1.0 - 100.0 / 3000.0, sampleRate);
  // The integrators' stores do not depend on the rate: made on the first Init, emptied by Reset.
  if (!mIntegrated.mBuffer) mIntegrated.Init(kIntegratorCapacity);
  if (!mRange.mBuffer) mRange.Init(kIntegratorCapacity);
  mMomentary.SwapSetUp(momentary);
  mShortTerm.SwapSetUp(shortTerm);

  KFilterStage shelf, highPass;
  KFilterStage::Design(shelf, highPass, sampleRate);
  for (int c = 0; c < 6; ++c) {
    mKShelf[c] = shelf;
    mKHighPass[c] = highPass;
    mKShelf[c].ClearState();
    mKHighPass[c].ClearState();
    mTruePeak[c].Init(sampleRate);
  }
  for (int c = 0; c < 6; ++c) mChannelPeak[c].Init(sampleRate);
  Reset();
}

void EBUMM6::Reset() {
  for (int c = 0; c < 6; ++c) {
    mTruePeak[c].Reset();
    mKShelf[c].ClearState();
    mKHighPass[c].ClearState();
    mChannelPeak[c].Reset();
  }
  mMomentary.Reset();
  mShortTerm.Reset();
  mIntegrated.Reset();
  mRange.Reset();
}

void EBUMM6::Process_M1(double x1, double x2, double x3, double x4, double x5, double x6, int channelConfig) {
  const double x[6] = {x1, x2, x3, x4, x5, x6};
  const int used = ebu::kChannelsUsed[ebu::ClampConfig(channelConfig)];
  ISPD_ITU::ProcessChannels(mTruePeak, x, used);
  for (int c = 0; c < used; ++c) mChannelPeak[c].Update(mTruePeak[c].mPeak);
}

void EBUMM6::Process1(double x1, double x2, double x3, double x4, double x5, double x6, int channelConfig,
                      int integrate) {
  const double x[6] = {x1, x2, x3, x4, x5, x6};
  const int cfg = ebu::ClampConfig(channelConfig);
  const int used = ebu::kChannelsUsed[cfg];
  double y[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int c = 0; c < used; ++c) y[c] = mKHighPass[c].Process(mKShelf[c].Process(x[c]));

  Windows(RMS_MS::WeightedSum(y, cfg), integrate);
}

void EBUMM6::Windows(double s, int integrate) {
  // Both windows see the same weighted sum.
  const int momentaryBlock = mMomentary.ProcessSum(s);
  const int shortTermBlock = mShortTerm.ProcessSum(s);
  if (momentaryBlock && integrate) mIntegrated.Process(mMomentary.mValue.load(std::memory_order_relaxed));
  if (shortTermBlock && integrate) mRange.Process(mShortTerm.mValue.load(std::memory_order_relaxed));
}

void EBUMM6::ProcessFrames(const double* frames, int count, int channelConfig, int integrate) {
  const int cfg = ebu::ClampConfig(channelConfig);
  const int used = ebu::kChannelsUsed[cfg];
  // Per frame, eight lanes of per-channel values: true peaks, then weighted outputs.
  double lanes[ISPD_ITU::kMaxRun * 8];
  for (int start = 0; start < count; start += ISPD_ITU::kMaxRun) {
    const int n = count - start < ISPD_ITU::kMaxRun ? count - start : ISPD_ITU::kMaxRun;
    const double* f = frames + 6 * start;
    // The channels do not meet in true peak and hold, nor in the weighting: each part runs over
    // all frames in turn, in the order of the frames.
    for (int c = 0; c < used; ++c) mTruePeak[c].ProcessRun(f + c, 6, n, lanes + c, 8);
    ChannelPeakHold::UpdateRun(mChannelPeak, used, lanes, n);
    KFilterStage::ProcessRun(mKShelf, mKHighPass, f, n, used, lanes);
    // Both windows see the same weighted sums; each feeds its own integrator.
    for (int i = 0; i < n; ++i) lanes[8 * i] = RMS_MS::WeightedSum(lanes + 8 * i, cfg);
    RMS_MS::ProcessSumsOfBoth(
        mMomentary, mShortTerm, lanes, 8, n,
        [&](double meanSquare) {
          if (integrate) mIntegrated.Process(meanSquare);
        },
        [&](double meanSquare) {
          if (integrate) mRange.Process(meanSquare);
        });
  }
}
