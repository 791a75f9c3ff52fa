#include "RMSMM6.h"

#include <climits>
#include <cmath>

#include "LaneGroups.h"
#include "LoudnessMath.h"

namespace {
constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

using rms::ChannelRun;
using rms::SetOf;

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

void RMSMM6::Init(double minWindowMs, double maxWindowMs, double sampleRate) {
  mSampleRate = sampleRate;
  mWindowMinMs = minWindowMs;
  mWindowMaxMs = maxWindowMs;

  mWindowMs.store(minWindowMs, kRelaxed);
  // Any window of one sample or more has exact sums with this overlap.
  const int windowSamples = static_cast<int>(minWindowMs * 0.001 * sampleRate);
  mWindowSamples = windowSamples > 1 ? windowSamples : 1;
  mUpdateRatio = 0.75;

  for (ISPD_ITU& d : mTruePeak) d.Init(sampleRate);
  mLevelOffsetDb.store(0.0, kRelaxed);
  mPeakOffsetDb.store(0.0, kRelaxed);
  for (ChannelPeakHold& h : mChannelPeak) h.Init(sampleRate);
  Reset();
}

void RMSMM6::Reset() {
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

bool RMSMM6::SetWindow(double windowMs) {
  if (windowMs == mWindowMs.load(kRelaxed) || !(windowMs >= mWindowMinMs && windowMs <= mWindowMaxMs)) return false;
  const int windowSamples = static_cast<int>(windowMs * 0.001 * mSampleRate);
  const double updateRatio = windowMs < 400.0 ? 0.75 : 1.0 - 100.0 / windowMs;
  // The meter keeps no samples: a window without exact sums could not let them leave it.
  if (!WindowRuns::Fits(windowSamples, updateRatio)) return false;
  mWindowMs.store(windowMs, kRelaxed);
  mWindowSamples = windowSamples;
  mUpdateRatio = updateRatio;
  Reset();
  return true;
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

void RMSMM6::TruePeakFrames(const double* frames, int count, int channelSet) {
  const ChannelRun run = SetOf(channelSet);
  double peaks[ISPD_ITU::kMaxRun * 8];
  for (int start = 0; start < count; start += ISPD_ITU::kMaxRun) {
    const int n = count - start < ISPD_ITU::kMaxRun ? count - start : ISPD_ITU::kMaxRun;
    const double* f = frames + 6 * start;
    for (int k = run.first; k < run.first + run.count; ++k) mTruePeak[k].ProcessRun(f + k, 6, n, peaks + k, 8);
  }
}

namespace {
// The windows' running values held aside over a run of weighted frames, written back at its end.
// A plain value, so that a kernel can keep it in registers: nothing else points at its copy.
class LoudnessRun {
 public:
  LoudnessRun(RMSMM6& m, int channelSet, int kind)
      : mM(&m),
        mSet(SetOf(channelSet)),
        mWeights(WeightsOf(kind, channelSet)),
        // The average counts every input of the set, whatever its weight.
        mAverage((m.mMeterMode == RMS_MODE_AVG3 || m.mMeterMode == RMS_MODE_AVG) && mSet.count > 0),
        mWindow(nullptr, m.mWindowSamples, m.mUpdateRatio, m.mRuns, m.mFull != 0, m.mWindowSum, m.mPos, m.mSinceValue),
        mSettled(m.mFull != 0),
        mLongTermSum(m.mLongTermSum) {}

  // Process_Loudness's step for one frame of weighted inputs (input k at x[k]); Count is the
  // number of inputs of the set when the caller knows it, else 0.
  template <int Count = 0>
  VEXLORA_KERNEL_INLINE void Step(const double* x) {
    RMSMM6& m = *mM;
    const int count = Count > 0 ? Count : mSet.count;
    const double* in = x + mSet.first;
    const double* weights = mWeights + mSet.first;
    double s = 0.0;
    for (int k = 0; k < count; ++k) s += weights[k] * (in[k] * in[k]);
    if (mAverage) s = s / count;

    mLongTermSum += s;
    // Apart from the EBU windows: this meter's maximum takes its values only, not the running sum,
    // and every window it takes has exact sums, so it keeps no ring, and once the window is full
    // only its values read its sum. No plain stretches: the holds' kernel steps the window frame
    // by frame, where a count of the plain frames would itself be tested on every frame, in place
    // of one of the two tests it saves.
    if (mSettled) {
      if (mWindow.StepRuns(m.mRuns, s)) TakeValue();
      return;
    }
    auto onFull = [&](double sum) {
      Show(sum / mWindow.W);
      m.mFull = 1;
      mSettled = true;
    };
    const int value = mWindow.Step<false, false>(m.mRuns, s, onFull);
    if (value < 0)  // still filling: the partial sum over the full window length
      Show(mWindow.sum / mWindow.W);
    else if (value)
      TakeValue();
  }

  // After count frames; the number of windowed values made.
  inline int Finish(int count) {
    RMSMM6& m = *mM;
    mWindow.Give(m.mWindowSum, m.mPos, m.mSinceValue, m.mRuns);
    m.mLongTermSum = mLongTermSum;
    m.mLongTermCount += count;
    m.mLongTermMS.store(m.mLongTermSum / static_cast<double>(m.mLongTermCount), kRelaxed);
    return mValues;
  }

 private:
  inline void Show(double ms) {
    mM->mMomentaryMS.store(ms, kRelaxed);
    RaiseTo(mM->mMomentaryMaxMS, ms);
  }
  inline void TakeValue() {
    Show(mWindow.sum / mWindow.W);
    ++mValues;
  }

  RMSMM6* mM;
  ChannelRun mSet;
  const double* mWeights;
  bool mAverage;
  SlidingRun mWindow;
  bool mSettled;  // the window is full
  double mLongTermSum;
  int mValues = 0;
};

// The holds of channels [First, First + N) of a set of Count, their levels taken from the frames,
// with the largest level of each, and with the first group the windows' step of the same frame
// (its weighted inputs at weighted + stride i): the holds' chains from frame to frame and the
// rest beside them.
template <int Count>
struct HoldsAndLoudnessOf {
  template <typename Lanes, int First, int N>
  struct Group {
    lanes::Holds<Lanes, First, N> holds;
    Lanes largest = {};

    VEXLORA_KERNEL_INLINE void Take(ChannelPeakHold* h, const double*, const double*, int, double*, LoudnessRun&) {
      holds.Take(h, nullptr);
    }
    VEXLORA_KERNEL_INLINE void Give(ChannelPeakHold* h, const double*, const double*, int, double* largestOf,
                                    LoudnessRun&) const {
      holds.Give(h, nullptr);
      for (int k = 0; k < N; ++k) largestOf[First + k] = largest[k];
    }
    VEXLORA_KERNEL_INLINE void Frame(int i, ChannelPeakHold*, const double* frames, const double* weighted, int stride,
                                     double*, LoudnessRun& loudness) {
      Lanes level = {};
      for (int k = 0; k < N; ++k) level[k] = std::fabs(frames[6 * i + First + k]);
      holds.Step(level);
      largest = level > largest ? level : largest;
      if constexpr (First == 0) loudness.Step<Count>(weighted + stride * i);
    }
  };
};

// count channels (1 to 6) of the holds h and the frames from the set's first input; largestOf
// takes each one's largest level.
template <bool Wide>
VEXLORA_KERNEL_INLINE void RunHoldsAndLoudness(ChannelPeakHold* h, int count, const double* frames,
                                               const double* weighted, int stride, double* largestOf, int n,
                                               LoudnessRun& loudness) {
  WithChannelCount(count, [&](auto c) VEXLORA_KERNEL_LAMBDA {
    lanes::RunGroups<HoldsAndLoudnessOf<c.value>::template Group, c.value, Wide>(n, h, frames, weighted, stride,
                                                                                 largestOf, loudness);
  });
}

typedef void (*HoldsAndLoudnessKernel)(ChannelPeakHold*, int, const double*, const double*, int, double*, int,
                                       LoudnessRun&);

void PortableHoldsAndLoudness(ChannelPeakHold* h, int count, const double* frames, const double* weighted, int stride,
                              double* largestOf, int n, LoudnessRun& loudness) {
  LoudnessRun run = loudness;
  RunHoldsAndLoudness<false>(h, count, frames, weighted, stride, largestOf, n, run);
  loudness = run;
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxHoldsAndLoudness(ChannelPeakHold* h, int count, const double* frames, const double* weighted,
                                            int stride, double* largestOf, int n, LoudnessRun& loudness) {
  LoudnessRun run = loudness;
  RunHoldsAndLoudness<true>(h, count, frames, weighted, stride, largestOf, n, run);
  loudness = run;
}
#endif

// The kernel of the active vector unit, chosen once per run.
HoldsAndLoudnessKernel HoldsAndLoudnessOnUnit() {
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) return AvxHoldsAndLoudness;
#endif
  return PortableHoldsAndLoudness;
}

// The windows' steps alone, frame i's weighted inputs at x + stride i.
int LoudnessOnly(LoudnessRun& run, const double* x, int stride, int count) {
  for (int i = 0; i < count; ++i) run.Step(x + stride * i);
  return run.Finish(count);
}
}  // namespace

int RMSMM6::Process_Loudness(double x1, double x2, double x3, double x4, double x5, double x6, double /*one*/,
                             int channelSet, int kind) {
  const double x[6] = {x1, x2, x3, x4, x5, x6};
  LoudnessRun run(*this, channelSet, kind);
  return LoudnessOnly(run, x, 6, 1);
}

int RMSMM6::MeterFrames(const double* frames, const double* weighted, int count, int channelSet, int kind) {
  const ChannelRun set = SetOf(channelSet);
  if (count <= 0) return 0;
  TruePeakFrames(frames, count, channelSet);
  // Without weighted inputs the frames are the weighted inputs, six to a frame.
  const double* in = weighted ? weighted : frames;
  const int stride = weighted ? 8 : 6;
  LoudnessRun run(*this, channelSet, kind);
  if (set.count == 0) return LoudnessOnly(run, in, stride, count);
  double largestOf[6];
  HoldsAndLoudnessOnUnit()(mChannelPeak + set.first, set.count, frames + set.first, in, stride, largestOf, count, run);
  // The largest of the set: a NaN never counts, so the order does not matter.
  double largest = mPeakMax.load(kRelaxed);
  for (int k = 0; k < set.count; ++k)
    if (largestOf[k] > largest) largest = largestOf[k];
  RaiseTo(mPeakMax, largest);
  return run.Finish(count);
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
