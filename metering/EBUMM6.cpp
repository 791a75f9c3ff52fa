#include "EBUMM6.h"

#include <cfloat>
#include <cstdint>
#include <type_traits>

#include "LaneGroups.h"

#if VEXLORA_HAVE_AVX_KERNELS
#include <immintrin.h>
#endif

// The windows and the integrators free what they own.
EBUMM6::~EBUMM6() = default;

void EBUMM6::Init(double sampleRate) {
  // The windows for the new rate are made aside and taken over once nothing can fail.
  RMS_MS momentary{};
  RMS_MS shortTerm{};
  momentary.Init(400.0, 0.75, sampleRate);
  shortTerm.Init(3000.0, 1.0 - 100.0 / 3000.0, sampleRate);
  // The integrators' stores do not depend on the rate: made on the first Init, emptied by Reset.
  if (mIntegrated.mCapacity == 0) mIntegrated.Init(kIntegratorCapacity);
  if (mRange.mCapacity == 0) mRange.Init(kIntegratorCapacity);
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

void EBUMM6::DrainTruePeak(int channelConfig) {
  for (int i = mTruePeak[0].DrainLength(); i > 0; --i) Process_M1(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, channelConfig);
}

void EBUMM6::Process1(double x1, double x2, double x3, double x4, double x5, double x6, int channelConfig,
                      int integrate) {
  const double x[6] = {x1, x2, x3, x4, x5, x6};
  const int cfg = ebu::ClampConfig(channelConfig);
  const int used = ebu::kChannelsUsed[cfg];
  double y[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int c = 0; c < used; ++c) y[c] = mKHighPass[c].Process(mKShelf[c].Process(x[c]));

  const double s = RMS_MS::WeightedSum(y, cfg);
  Windows(&s, 1, integrate);
}

void EBUMM6::Windows(const double* sums, int n, int integrate) {
  // Both windows see the same weighted sums; each feeds its own integrator.
  RMS_MS::ProcessSumsOfBoth(
      mMomentary, mShortTerm, sums, 1, n,
      [&](double meanSquare) {
        if (integrate) mIntegrated.Process(meanSquare);
      },
      [&](double meanSquare) {
        if (integrate) mRange.Process(meanSquare);
      });
}

namespace {
// Channels [First, First + N) of a run: the holds take the true peaks in the lanes, then the
// K-weighting puts the weighted outputs in their place. The holds' and the filters' chains from
// frame to frame run side by side.
template <typename Lanes, int First, int N>
struct HoldsAndWeighting {
  lanes::Holds<Lanes, First, N> holds;
  lanes::KWeighting<Lanes, First, N> weighting;

  VEXLORA_KERNEL_INLINE void Take(EBUMM6& m, const double*, double*) {
    holds.Take(m.mChannelPeak, nullptr);
    weighting.Take(m);
  }
  VEXLORA_KERNEL_INLINE void Give(EBUMM6& m, const double*, double*) const {
    holds.Give(m.mChannelPeak, nullptr);
    weighting.Give(m);
  }
  VEXLORA_KERNEL_INLINE void Frame(int i, EBUMM6&, const double* frames, double* lanes) {
    holds.Frame(i, nullptr, lanes);
    weighting.Frame(i, frames, lanes);
  }
};

// The weighted sum of every frame's outputs, channel by channel.
void WeightedSums(int n, int cfg, const double* lanes, double* sums) {
  for (int i = 0; i < n; ++i) sums[i] = RMS_MS::WeightedSum(lanes + 8 * i, cfg);
}

void PortableHoldsAndWeighting(EBUMM6& m, const double* frames, int n, int count, int cfg, double* lanes,
                               double* sums) {
  lanes::RunChannels<HoldsAndWeighting, false>(count, n, m, frames, lanes);
  WeightedSums(n, cfg, lanes, sums);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxHoldsAndWeighting(EBUMM6& m, const double* frames, int n, int count, int cfg, double* lanes,
                                             double* sums) {
  lanes::RunChannels<HoldsAndWeighting, true>(count, n, m, frames, lanes);
  WeightedSums(n, cfg, lanes, sums);
}

// The weighted sums of eight frames at a time, the frames' outputs turned into one register per
// channel: the same products, added channel by channel from 0.0 as RMS_MS::WeightedSum does.
// Every frame's eight lanes are read (those past Count are not used); the rest of the frames
// one by one.
template <int Count>
VEXLORA_TARGET_AVX512 VEXLORA_KERNEL_INLINE void WideWeightedSums(int n, int cfg, const double* lanes, double* sums) {
  // Each shuffle picks lanes from a pair: 0 .. 7 from the first, 8 .. 15 from the second.
  const double* g = ebu::kWeights[cfg];
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const double* r = lanes + 8 * i;
    Lanes8 t[8], u[8], c[8];
    for (int j = 0; j < 8; j += 2) {
      Lanes8 a, b;
      LoadLanes(a, r + 8 * j);
      LoadLanes(b, r + 8 * j + 8);
      t[j] = __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);      // channels 0, 2, 4, 6 of frames j and j + 1
      t[j + 1] = __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);  // channels 1, 3, 5, 7
    }
    // u[j + 2 h + e]: channels h + 2 e and h + 2 e + 4 of frames j .. j + 3.
    for (int j = 0; j < 8; j += 4)
      for (int h = 0; h < 2; ++h) {
        u[j + 2 * h] = __builtin_shufflevector(t[j + h], t[j + h + 2], 0, 1, 4, 5, 8, 9, 12, 13);
        u[j + 2 * h + 1] = __builtin_shufflevector(t[j + h], t[j + h + 2], 2, 3, 6, 7, 10, 11, 14, 15);
      }
    // c[k]: channel k of frames i .. i + 7.
    for (int h = 0; h < 2; ++h)
      for (int e = 0; e < 2; ++e) {
        c[h + 2 * e] = __builtin_shufflevector(u[2 * h + e], u[4 + 2 * h + e], 0, 1, 4, 5, 8, 9, 12, 13);
        c[h + 2 * e + 4] = __builtin_shufflevector(u[2 * h + e], u[4 + 2 * h + e], 2, 3, 6, 7, 10, 11, 14, 15);
      }
    Lanes8 s = {};
    for (int k = 0; k < Count; ++k) s = s + g[k] * (c[k] * c[k]);
    StoreLanes(sums + i, s);
  }
  WeightedSums(n - i, cfg, lanes + 8 * i, sums + i);
}

// The holds' step of lanes::Holds with AVX-512's comparisons into masks: the bar takes the fall,
// or, where the level rises above it or the bar is flushed, the risen level, in one masked
// select after the division. The same bars and holds, to the bit. One overload per width: a
// form generic over the width measured 0.9 ns a frame slower (29.6 against 28.7 ns for 5.1).
VEXLORA_TARGET_AVX512 inline void MaskedHoldStep(Lanes4& hold, Lanes4& bar, const Lanes4& release, const Lanes4& floor,
                                                 const Lanes4& level) {
  const __m256d l = (__m256d)level, b = (__m256d)bar;
  hold = (Lanes4)_mm256_max_pd(l, (__m256d)hold);
  const __m256d fall = _mm256_div_pd(b, (__m256d)release);
  const __mmask8 rises = _mm256_cmp_pd_mask(l, b, _CMP_GT_OQ);
  const __mmask8 tiny = _mm256_cmp_pd_mask(l, _mm256_set1_pd(DBL_MIN), _CMP_LT_OQ);
  const __mmask8 flushed = _mm256_cmp_pd_mask(b, (__m256d)floor, _CMP_LT_OQ);
  const __m256d risen = _mm256_maskz_mov_pd(rises & ~tiny, l);
  bar = (Lanes4)_mm256_mask_blend_pd(rises | flushed, fall, risen);
}
VEXLORA_TARGET_AVX512 inline void MaskedHoldStep(Lanes2& hold, Lanes2& bar, const Lanes2& release, const Lanes2& floor,
                                                 const Lanes2& level) {
  const __m128d l = (__m128d)level, b = (__m128d)bar;
  hold = (Lanes2)_mm_max_pd(l, (__m128d)hold);
  const __m128d fall = _mm_div_pd(b, (__m128d)release);
  const __mmask8 rises = _mm_cmp_pd_mask(l, b, _CMP_GT_OQ);
  const __mmask8 tiny = _mm_cmp_pd_mask(l, _mm_set1_pd(DBL_MIN), _CMP_LT_OQ);
  const __mmask8 flushed = _mm_cmp_pd_mask(b, (__m128d)floor, _CMP_LT_OQ);
  const __m128d risen = _mm_maskz_mov_pd(rises & ~tiny, l);
  bar = (Lanes2)_mm_mask_blend_pd(rises | flushed, fall, risen);
}

// The holds alone, in the groups of lanes the AVX unit uses, stepped with masks.
template <typename Lanes, int First, int N>
struct HoldsOf {
  lanes::Holds<Lanes, First, N> holds;

  VEXLORA_KERNEL_INLINE void Take(EBUMM6& m, const double*, double*) { holds.Take(m.mChannelPeak, nullptr); }
  VEXLORA_KERNEL_INLINE void Give(EBUMM6& m, const double*, double*) const { holds.Give(m.mChannelPeak, nullptr); }
  VEXLORA_TARGET_AVX512 inline void Frame(int i, EBUMM6&, const double*, double* lanes) {
    Lanes level;
    lanes::LoadChannels<First, N>(level, lanes, 8 * i);
    MaskedHoldStep(holds.hold, holds.bar, holds.release, holds.floor, level);
  }
};

// The K-weighting of all Count channels in the lanes of one 512-bit vector, once the holds have
// taken the frame's true peaks: the weighted outputs take their place, lanes past Count are
// written with what the filters make of nothing.
template <int Count>
struct WideWeighting : lanes::KWeighting<Lanes8, 0, Count> {
  const double* frames;
  double* lanes;

  VEXLORA_TARGET_AVX512 inline void operator()(std::integral_constant<int, Count>, int i) {
    this->Frame(i, frames, lanes);
  }
};

// The same arithmetic with AVX-512: the states stay in its 32 registers from frame to frame,
// and the filters run on all channels at once, in half the operations of two narrower groups.
// The holds keep the narrower groups, whose division takes little more than half as long from
// frame to frame. With five and six channels the sums are formed eight frames at a time.
template <int Count>
VEXLORA_TARGET_AVX512 __attribute__((flatten)) void Avx512HoldsAndWeightingOf(EBUMM6& m, const double* frames, int n,
                                                                              int cfg, double* lanes, double* sums) {
  WideWeighting<Count> weighting;
  weighting.frames = frames;
  weighting.lanes = lanes;
  weighting.Take(m);
  lanes::RunGroupsThen<HoldsOf, Count, true>(n, weighting, m, frames, lanes);
  weighting.Give(m);
  if constexpr (Count >= 5)
    WideWeightedSums<Count>(n, cfg, lanes, sums);
  else
    WeightedSums(n, cfg, lanes, sums);
}

VEXLORA_TARGET_AVX512 void Avx512HoldsAndWeighting(EBUMM6& m, const double* frames, int n, int count, int cfg,
                                                   double* lanes, double* sums) {
  WithChannelCount(
      count, [&](auto c) VEXLORA_KERNEL_LAMBDA { Avx512HoldsAndWeightingOf<c.value>(m, frames, n, cfg, lanes, sums); });
}
#endif

}  // namespace

void EBUMM6::ProcessFrames(const double* frames, int count, int channelConfig, int integrate) {
  const int cfg = ebu::ClampConfig(channelConfig);
  const int used = ebu::kChannelsUsed[cfg];
  // Per frame, eight lanes of per-channel values: true peaks, then weighted outputs; and the
  // frames' weighted sums.
  alignas(64) double lanes[ISPD_ITU::kMaxRun * 8];
  double sums[ISPD_ITU::kMaxRun];
  void (*holdsAndWeighting)(EBUMM6&, const double*, int, int, int, double*, double*) = PortableHoldsAndWeighting;
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx)
    holdsAndWeighting = ActiveAvxLevel() == AvxLevel::Avx512 ? Avx512HoldsAndWeighting : AvxHoldsAndWeighting;
#endif
  for (int start = 0; start < count; start += ISPD_ITU::kMaxRun) {
    const int n = count - start < ISPD_ITU::kMaxRun ? count - start : ISPD_ITU::kMaxRun;
    const double* f = frames + 6 * start;
    // The next run's frames are asked for from memory while this one is worked on, a share of
    // the lines before each part rather than all at once, so that the requests do not queue.
    const int nextCount = count - start - n < n ? count - start - n : n;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(f + 6 * n) & ~std::uintptr_t{63};
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(f + 6 * (n + nextCount));
    const int lines = nextCount > 0 ? static_cast<int>((end - 1 - first) / 64 + 1) : 0;
    const int parts = used + 1;
    auto prefetch = [&](int part) {
      for (int k = lines * part / parts; k < lines * (part + 1) / parts; ++k)
        __builtin_prefetch(reinterpret_cast<const void*>(first + 64 * static_cast<std::uintptr_t>(k)));
    };
    // The channels do not meet in true peak and hold, nor in the weighting: each part runs over
    // all frames in turn, in the order of the frames.
    for (int c = 0; c < used; ++c) {
      prefetch(c);
      mTruePeak[c].ProcessRun(f + c, 6, n, lanes + c, 8);
    }
    prefetch(used);
    holdsAndWeighting(*this, f, n, used, cfg, lanes, sums);
    Windows(sums, n, integrate);
  }
}
