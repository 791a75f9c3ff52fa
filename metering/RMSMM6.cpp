#include "RMSMM6.h"

#include <cmath>

#include "LoudnessMath.h"

namespace {
constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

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

// Channel weights per kind. BS.1770 drops the LFE (input 4) of a 5.1 set and lifts
// the surrounds; "Leq(M)" halves inputs 4 and 5 only.
constexpr double kWeightsFlat[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
constexpr double kWeightsK51[6] = {1.0, 1.0, 1.0, 0.0, 1.41, 1.41};
constexpr double kWeightsM[6] = {1.0, 1.0, 1.0, 0.5, 0.5, 1.0};

inline const double* WeightsOf(int kind, int channelSet) {
  if (kind == 1 && channelSet == RMS_CH_6) return kWeightsK51;
  if (kind == 2) return kWeightsM;
  return kWeightsFlat;
}

inline void RaiseTo(std::atomic<double>& max, double v) {
  if (v > max.load(kRelaxed)) max.store(v, kRelaxed);
}

// A level as shown: 20 log10(a) rounded to a tenth of a dB.
inline double RoundedDb(double a) { return RoundToTenth(AmplitudeToDb(a)); }
}  // namespace

RMSMM6::~RMSMM6() { delete[] mBuffer; }

void RMSMM6::Init(double minWindowMs, double maxWindowMs, double sampleRate) {
  const int capacity = static_cast<int>(maxWindowMs * 0.001 * sampleRate);
  double* ring = new double[capacity > 0 ? capacity : 1];
  delete[] mBuffer;
  mBuffer = ring;
  mCapacity = capacity;
  mSampleRate = sampleRate;
  mWindowMinMs = minWindowMs;
  mWindowMaxMs = maxWindowMs;

  mWindowMs.store(minWindowMs, kRelaxed);
  mWindowSamples = static_cast<int>(minWindowMs * 0.001 * sampleRate);
  mUpdateRatio = 0.75;

  for (ISPD_ITU& d : mTruePeak) d.Init(sampleRate);
  mLevelOffsetDb.store(0.0, kRelaxed);
  mPeakOffsetDb.store(0.0, kRelaxed);
  for (ChannelPeakHold& h : mChannelPeak) h.Init(sampleRate);
  Reset();
}

void RMSMM6::Reset() {
  for (int i = 0; i < mCapacity; ++i) mBuffer[i] = 0.0;
  mPos = 0;
  mFull = 0;
  mSinceValue = 0;
  mWindowSum = 0.0;

  mMomentaryMS.store(0.0, kRelaxed);
  mMomentaryMaxMS.store(0.0, kRelaxed);
  mLongTermSum = 0.0;
  mLongTermCount = 0;
  mLongTermMS.store(0.0, kRelaxed);
  mPeakMax.store(0.0, kRelaxed);

  mMomentaryDb.store(SILENCE_DB, kRelaxed);
  mMomentaryMaxDb.store(SILENCE_DB, kRelaxed);
  mLongTermDb.store(SILENCE_DB, kRelaxed);
  mPeakMaxDb.store(SILENCE_DB, kRelaxed);

  for (ISPD_ITU& d : mTruePeak) d.Reset();
  for (ChannelPeakHold& h : mChannelPeak) h.Reset();
  mRuns.Start(mWindowSamples, mUpdateRatio);
}

void RMSMM6::Process_M(double x1, double x2, double x3, double x4, double x5, double x6, double /*one*/,
                       int channelSet) {
  const double x[6] = {x1, x2, x3, x4, x5, x6};
  const ChannelRun run = SetOf(channelSet);
  for (int i = run.first; i < run.first + run.count; ++i) mChannelPeak[i].Update(std::fabs(x[i]));
}

int RMSMM6::Process_Peak(double x1, double x2, double x3, double x4, double x5, double x6, double truePeakOn,
                         int channelSet) {
  const double x[6] = {x1, x2, x3, x4, x5, x6};
  const ChannelRun run = SetOf(channelSet);
  if (truePeakOn != 0.0) ISPD_ITU::ProcessChannels(mTruePeak + run.first, x + run.first, run.count);

  double p = 0.0;
  for (int i = run.first; i < run.first + run.count; ++i) {
    const double a = std::fabs(x[i]);
    if (a > p) p = a;
  }
  RaiseTo(mPeakMax, p);
  return 0;
}

void RMSMM6::HoldFrames(const double* frames, int count, int channelSet) {
  const ChannelRun run = SetOf(channelSet);
  double levels[ISPD_ITU::kMaxRun * 8];
  for (int start = 0; start < count; start += ISPD_ITU::kMaxRun) {
    const int n = count - start < ISPD_ITU::kMaxRun ? count - start : ISPD_ITU::kMaxRun;
    const double* f = frames + 6 * start;
    for (int i = 0; i < n; ++i)
      for (int k = run.first; k < run.first + run.count; ++k) levels[8 * i + k] = std::fabs(f[6 * i + k]);
    ChannelPeakHold::UpdateRun(mChannelPeak + run.first, run.count, levels + run.first, n);
  }
}

void RMSMM6::PeakFrames(const double* frames, int count, int channelSet) {
  const ChannelRun run = SetOf(channelSet);
  double peaks[ISPD_ITU::kMaxRun * 8];
  for (int start = 0; start < count; start += ISPD_ITU::kMaxRun) {
    const int n = count - start < ISPD_ITU::kMaxRun ? count - start : ISPD_ITU::kMaxRun;
    const double* f = frames + 6 * start;
    for (int k = run.first; k < run.first + run.count; ++k) mTruePeak[k].ProcessRun(f + k, 6, n, peaks + k, 8);
  }
  // The largest magnitude of each input over the run, then of the set: a NaN never counts, so
  // the order of taking the largest does not matter.
  double largestOf[6] = {};
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < 6; ++k) {
      const double a = std::fabs(frames[6 * i + k]);
      largestOf[k] = a > largestOf[k] ? a : largestOf[k];
    }
  double largest = mPeakMax.load(kRelaxed);
  for (int k = run.first; k < run.first + run.count; ++k)
    if (largestOf[k] > largest) largest = largestOf[k];
  RaiseTo(mPeakMax, largest);
}

int RMSMM6::Process_Loudness(double x1, double x2, double x3, double x4, double x5, double x6, double /*one*/,
                             int channelSet, int kind) {
  const double x[8] = {x1, x2, x3, x4, x5, x6, 0.0, 0.0};
  return LoudnessFrames(x, 1, channelSet, kind);
}

int RMSMM6::LoudnessFrames(const double* weighted, int count, int channelSet, int kind) {
  if (count <= 0) return 0;
  const ChannelRun run = SetOf(channelSet);
  const double* w = WeightsOf(kind, channelSet);
  // The average counts every input of the set, whatever its weight.
  const bool average = (mMeterMode == RMS_MODE_AVG3 || mMeterMode == RMS_MODE_AVG) && run.count > 0;
  const int W = mWindowSamples;
  const double valueAfter = (1.0 - mUpdateRatio) * W;
  const bool exact = mRuns.Exact();

  double windowSum = mWindowSum;
  double longTermSum = mLongTermSum;
  int pos = mPos;
  int sinceValue = mSinceValue;
  int values = 0;
  for (int i = 0; i < count; ++i) {
    const double* x = weighted + 8 * i;
    double s = 0.0;
    for (int k = run.first; k < run.first + run.count; ++k) s += w[k] * (x[k] * x[k]);
    if (average) s = s / run.count;

    windowSum += s;
    const double old = mBuffer[pos];
    mBuffer[pos] = s;
    longTermSum += s;
    ++pos;
    ++sinceValue;
    mRuns.Add(s);

    bool slide = true;
    if (pos >= W) {
      pos = 0;
      if (!mFull) {
        const double ms = windowSum / W;
        mMomentaryMS.store(ms, kRelaxed);
        RaiseTo(mMomentaryMaxMS, ms);
        mFull = 1;
      }
    } else if (!mFull) {
      // Still filling: the partial sum over the full window length.
      const double ms = windowSum / W;
      mMomentaryMS.store(ms, kRelaxed);
      RaiseTo(mMomentaryMaxMS, ms);
      slide = false;
    }

    if (slide) {
      windowSum -= old;
      if (windowSum < 0.0)  // rounding must not make it negative
        windowSum = 0.0;
      if (sinceValue > valueAfter) {
        sinceValue = 0;
        // Every value is the sum of its own samples, whatever has left the window before.
        if (exact) windowSum = mRuns.WindowSum();
        const double ms = windowSum / W;
        mMomentaryMS.store(ms, kRelaxed);
        RaiseTo(mMomentaryMaxMS, ms);
        ++values;
      }
    }
  }
  mWindowSum = windowSum;
  mLongTermSum = longTermSum;
  mPos = pos;
  mSinceValue = sinceValue;
  mLongTermCount += count;
  mLongTermMS.store(mLongTermSum / static_cast<double>(mLongTermCount), kRelaxed);
  return values;
}

double RMSMM6::GetCrestVal_db() {
  const double il = RoundedDb(std::sqrt(mLongTermMS.load(kRelaxed))) + mLevelOffsetDb.load(kRelaxed);
  mLongTermDb.store(il, kRelaxed);
  if (!(il > SILENCE_DB)) return SILENCE_DB;
  const double pk = RoundedDb(std::fabs(mPeakMax.load(kRelaxed))) + mPeakOffsetDb.load(kRelaxed);
  mPeakMaxDb.store(pk, kRelaxed);
  if (!(pk - il > 0.0)) return 0.0;
  return pk - il;
}
