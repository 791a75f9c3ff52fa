#include "W_Filter.h"

#include "LaneGroups.h"

namespace {
// Section design types (see BiQuad_Filter).
enum { kHighPass = 0, kLowPass2x = 1, kBandPass = 2, kLowShelf = 4, kHighShelf = 5, kHighShelf6 = 6 };

// Normalisation factors, 10^(dB / 20), to be used exactly as they stand.
const double kGainK = 0.9256568088074579;      // -0.671 dB
const double kGainA = 1.257476854367659;       // 1.99 dB
const double kGainB = 1.023292992280754;       // 0.2 dB
const double kGainC = 1.0115794542598986;      // 0.1 dB
const double kGainM48 = 2.0417379446695296;    // 6.2 dB, up to 48 kHz
const double kGainMHigh = 2.0653801558105296;  // 6.3 dB, above 48 kHz
const double kGainA3 = 1.7762332682884383;     // 4.99 dB

// Rate brackets in which the designs keep the curves' shape near the top of the band.
int RateBracket(double rate) {
  if (rate <= 44100.0) return 1;
  if (rate <= 48000.0) return 2;
  if (rate <= 96000.0) return 3;
  if (rate <= 192000.0) return 4;
  return 5;
}

// High-frequency sections S3 to S5 of the A, B and C curves.
void DesignTopSections(BiQuad_Filter* s, double rate) {
  struct Top {
    double g3, g4, f5, q5;
  };
  // clang-format off
  static const Top kTop[5] = {
    {0.0, -1.2, 12400.0, 0.48},  // up to 44.1 kHz
    {0.5, -1.0, 12600.0, 0.48},  // up to 48 kHz
    {8.0, -3.0, 12400.0, 0.5},   // up to 96 kHz
    {10.0, 2.0, 12400.0, 0.5},   // up to 192 kHz
    {0.0, 0.0, 12400.0, 0.48},   // above
  };
  // clang-format on
  const Top& t = kTop[RateBracket(rate) - 1];
  const double f3 = rate / 2.0 - 0.083333 * rate;
  const double f4 = rate / 2.0 - 0.5 * 0.083333 * rate;
  s[3].Init(kHighShelf, f3, 0.5, t.g3, rate);
  s[4].Init(kHighShelf, f4, 0.5, t.g4, rate);
  s[5].Init(kLowPass2x, t.f5, t.q5, 0.0, rate);
}

// The M curve (ITU-R BS.468 lowered to 0 dB at 2 kHz): S1 to S5.
void DesignM(BiQuad_Filter* s, double rate) {
  if (rate <= 48000.0) {
    s[1].Init(kBandPass, 7100.0, 0.5, 0.0, rate);
    s[2].Init(kLowPass2x, 10800.0, 0.82, 0.0, rate);
    s[3].Init(kLowPass2x, 10800.0, 0.82, 0.0, rate);
    s[4].Init(kHighShelf6, 12300.0, 0.7, -6.0, rate);
    s[5].Init(kHighShelf, 19000.0, 0.64, 8.0, rate);
    return;
  }
  // Above 192 kHz the 96 to 192 kHz designs are used as well, so the filter
  // always runs on a design of its own rate.
  const double topShelfDb = (rate <= 96000.0) ? 24.0 : 12.0;
  s[1].Init(kBandPass, 7700.0, 0.5, 0.0, rate);
  s[2].Init(kLowPass2x, 10700.0, 0.8, 0.0, rate);
  s[3].Init(kLowPass2x, 10700.0, 0.8, 0.0, rate);
  s[4].Init(kLowPass2x, 10700.0, 0.8, 0.0, rate);
  s[5].Init(kHighShelf, 30000.0, 0.7, topShelfDb, rate);
}
}  // namespace

void W_Filter::Init(int type, double sampleRate) {
  mType = type;
  BiQuad_Filter* s = mSections;
  switch (type) {
    case 1:
      KFilterStage::Design(mKShelf, mKHighPass, sampleRate);
      mKShelf.ClearState();
      mKHighPass.ClearState();
      mGain = kGainK;
      break;

    case 2:
    case 6:
      s[0].Init(kLowShelf, 30.0, 0.6, 2.0, sampleRate);
      s[1].Init(kHighPass, 30.0, 0.4, 0.0, sampleRate);
      s[2].Init(kHighPass, 239.0, 0.29, 0.0, sampleRate);
      DesignTopSections(s, sampleRate);
      mGain = (type == 2) ? kGainA : kGainA3;
      break;

    case 3:
      s[1].Init(kHighPass, 74.0, 0.39, 0.0, sampleRate);
      DesignTopSections(s, sampleRate);
      mGain = kGainB;
      break;

    case 4:
      s[0].Init(kLowShelf, 10.0, 0.6, -4.0, sampleRate);
      s[1].Init(kHighPass, 15.0, 0.41, 0.0, sampleRate);
      DesignTopSections(s, sampleRate);
      mGain = kGainC;
      break;

    case 5:
      DesignM(s, sampleRate);
      mGain = (sampleRate <= 48000.0) ? kGainM48 : kGainMHigh;
      break;

    default:  // 0 and 7 and above: pass-through
      mGain = 1.0;
      break;
  }
}

void W_Filter::ClearState() {
  for (BiQuad_Filter& s : mSections) s.ClearState();
  mKShelf.ClearState();
  mKHighPass.ClearState();
}

namespace {
// The sections each type runs, in their order.
template <int Type>
struct SectionsOf;
template <>
struct SectionsOf<2> {
  static constexpr int kCount = 6;
  static constexpr int kIndex[6] = {0, 1, 2, 3, 4, 5};
};
template <>
struct SectionsOf<3> {
  static constexpr int kCount = 4;
  static constexpr int kIndex[4] = {1, 3, 4, 5};
};
template <>
struct SectionsOf<4> {
  static constexpr int kCount = 5;
  static constexpr int kIndex[5] = {0, 1, 3, 4, 5};
};
template <>
struct SectionsOf<5> {
  static constexpr int kCount = 5;
  static constexpr int kIndex[5] = {1, 2, 3, 4, 5};
};

// The filters of channels [First, First + N) of a type in lanes.
template <int Type>
struct FiltersOf {
  template <typename Lanes, int First, int N>
  struct Group {
    typedef SectionsOf<Type == 6 ? 2 : Type> List;
    lanes::Section<Lanes, N> sections[List::kCount];
    Lanes gain;

    VEXLORA_KERNEL_INLINE void Take(W_Filter* f, const double*, double*) {
      for (int j = 0; j < List::kCount; ++j)
        sections[j].Take([&](int k) -> BiQuad_Filter& { return f[First + k].mSections[List::kIndex[j]]; });
      SplatLanes(gain, f[0].mGain);
    }
    VEXLORA_KERNEL_INLINE void Give(W_Filter* f, const double*, double*) const {
      for (int j = 0; j < List::kCount; ++j)
        sections[j].Give([&](int k) -> BiQuad_Filter& { return f[First + k].mSections[List::kIndex[j]]; });
    }
    VEXLORA_KERNEL_INLINE void Frame(int i, W_Filter*, const double* frames, double* y) {
      Lanes x;
      lanes::LoadChannels<First, N>(x, frames, 6 * i);
      for (int j = 0; j < List::kCount; ++j) sections[j].Process(x);
      x = x * gain;
      lanes::StoreChannels<First, N>(y, 8 * i, x);
    }
  };
};

// K-weighting: the high-pass stage first, then the shelf, with the weighting filters' guard.
template <>
struct FiltersOf<1> {
  template <typename Lanes, int First, int N>
  struct Group {
    lanes::KStage<Lanes, N> highPass, shelf;
    Lanes gain;

    VEXLORA_KERNEL_INLINE void Take(W_Filter* f, const double*, double*) {
      highPass.Take([&](int k) -> KFilterStage& { return f[First + k].mKHighPass; });
      shelf.Take([&](int k) -> KFilterStage& { return f[First + k].mKShelf; });
      SplatLanes(gain, f[0].mGain);
    }
    VEXLORA_KERNEL_INLINE void Give(W_Filter* f, const double*, double*) const {
      highPass.Give([&](int k) -> KFilterStage& { return f[First + k].mKHighPass; });
      shelf.Give([&](int k) -> KFilterStage& { return f[First + k].mKShelf; });
    }
    VEXLORA_KERNEL_INLINE void Frame(int i, W_Filter*, const double* frames, double* y) {
      Lanes x;
      lanes::LoadChannels<First, N>(x, frames, 6 * i);
      KFilterStage::Step(highPass, x, BiQuad_Filter::kGuard);
      KFilterStage::Step(shelf, x, BiQuad_Filter::kGuard);
      x = x * gain;
      lanes::StoreChannels<First, N>(y, 8 * i, x);
    }
  };
};

template <bool Wide>
VEXLORA_KERNEL_INLINE void Run(W_Filter* filters, int count, const double* frames, int n, double* y) {
  switch (filters[0].mType) {
    case 1:
      return lanes::RunChannels<FiltersOf<1>::Group, Wide>(count, n, filters, frames, y);
    case 2:
      return lanes::RunChannels<FiltersOf<2>::Group, Wide>(count, n, filters, frames, y);
    case 3:
      return lanes::RunChannels<FiltersOf<3>::Group, Wide>(count, n, filters, frames, y);
    case 4:
      return lanes::RunChannels<FiltersOf<4>::Group, Wide>(count, n, filters, frames, y);
    case 5:
      return lanes::RunChannels<FiltersOf<5>::Group, Wide>(count, n, filters, frames, y);
    case 6:
      return lanes::RunChannels<FiltersOf<6>::Group, Wide>(count, n, filters, frames, y);
    default:  // pass-through
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < count; ++k) y[8 * i + k] = frames[6 * i + k];
  }
}

void PortableFiltersRun(W_Filter* filters, int count, const double* frames, int n, double* y) {
  Run<false>(filters, count, frames, n, y);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxFiltersRun(W_Filter* filters, int count, const double* frames, int n, double* y) {
  Run<true>(filters, count, frames, n, y);
}
#endif
}  // namespace

void W_Filter::ProcessChannels(W_Filter* filters, int first, int count, const double* frames, int n, double* y) {
  if (n <= 0 || count <= 0) return;
  // The filters of the run from its first channel on, each reading and writing its own lane.
  filters += first;
  frames += first;
  y += first;
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) return AvxFiltersRun(filters, count, frames, n, y);
#endif
  PortableFiltersRun(filters, count, frames, n, y);
}
