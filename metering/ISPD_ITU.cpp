#include "ISPD_ITU.h"

#include <cmath>

#include "VectorUnit.h"

#if VEXLORA_HAVE_AVX_KERNELS
#include <immintrin.h>
#endif

namespace {
// ITU-R BS.1770 Annex 2, 4x interpolation: entry 4k + p is coefficient k of phase p.
// clang-format off
constexpr double kTaps4x[48] = {
   0.0017089843750, -0.0291748046875, -0.0189208984375, -0.0083007812500,
   0.0109863281250,  0.0292968750000,  0.0330810546875,  0.0148925781250,
  -0.0196533203125, -0.0517578125000, -0.0582275390625, -0.0266113281250,
   0.0332031250000,  0.0891113281250,  0.1015625000000,  0.0476074218750,
  -0.0594482421875, -0.1665039062500, -0.2003173828125, -0.1022949218750,
   0.1373291015625,  0.4650878906250,  0.7797851562500,  0.9721679687500,
   0.9721679687500,  0.7797851562500,  0.4650878906250,  0.1373291015625,
  -0.1022949218750, -0.2003173828125, -0.1665039062500, -0.0594482421875,
   0.0476074218750,  0.1015625000000,  0.0891113281250,  0.0332031250000,
  -0.0266113281250, -0.0582275390625, -0.0517578125000, -0.0196533203125,
   0.0148925781250,  0.0330810546875,  0.0292968750000,  0.0109863281250,
  -0.0083007812500, -0.0189208984375, -0.0291748046875,  0.0017089843750,
};
// clang-format on

// Every 4x tap is a multiple of 2^-13 whose numerator has at most 13 bits: what makes its
// products with short inputs exact (see ProductsExact).
constexpr bool ThirteenBitTaps() {
  for (double t : kTaps4x) {
    const double a = t * 8192.0;
    if (a != static_cast<double>(static_cast<long long>(a)) || a >= 8192.0 || a <= -8192.0) return false;
  }
  return true;
}
static_assert(ThirteenBitTaps(), "the 4x taps must have at most 13 significant bits below 2^0");

// The 4x taps as the fused kernels take them, each in every lane of a vector of W: entry j is
// tap 47 - j (as in ISPD_ITU::mPhaseTaps), from the table checked above.
template <int W>
struct SplatTaps4x {
  alignas(64) double lanes[48][W];
};
template <int W>
constexpr SplatTaps4x<W> MakeSplatTaps4x() {
  SplatTaps4x<W> t{};
  for (int j = 0; j < 48; ++j)
    for (int w = 0; w < W; ++w) t.lanes[j][w] = kTaps4x[47 - j];
  return t;
}
template <int W>
constexpr SplatTaps4x<W> kSplatTaps4x = MakeSplatTaps4x<W>();

// 2x interpolation; symmetric, so the second half mirrors the first.
// clang-format off
const double kTaps2xHalf[24] = {
  -0.012421945913447892, -0.024823832091983064, 0.019434940547226703, 0.014052821368491314,
  -0.018333256940687492, -0.022660521518825905, 0.02611513759705972,  0.0296900702193718,
  -0.03435201828784526,  -0.03925865005387791,  0.045167818431985335, 0.05151163332103437,
  -0.05926649498744107,  -0.06787615144145479,  0.07859318044406559,  0.0910219580947544,
  -0.10695736031990728,  -0.12683668373336432,  0.1539508183818843,   0.19181534789583438,
  -0.25100243289004,     -0.35544951153620047,  0.5975877215058337,   1.7995978372665244,
};
// clang-format on

double SumOf(const double* taps) {
  double sum = 0.0;
  for (int i = 0; i < 48; ++i) sum += taps[i];
  return sum;
}
}  // namespace

void ISPD_ITU::Init(double sampleRate) {
  for (int i = 0; i < 48; ++i) mTaps4x[i] = kTaps4x[i];
  for (int i = 0; i < 24; ++i) {
    mTaps2x[i] = kTaps2xHalf[i];
    mTaps2x[47 - i] = kTaps2xHalf[i];
  }
  mTapCount = 48;

  const int r = static_cast<int>(sampleRate);
  if (r <= 48000) {
    mFactor = 4;
    mActiveTaps = mTaps4x;
    mTapSum = SumOf(mTaps4x);
    mGain = 1.0 / mTapSum;
  } else if (r <= 96000) {
    mFactor = 2;
    mActiveTaps = mTaps2x;
    mTapSum = SumOf(mTaps2x);
    mGain = 1.0 / mTapSum;
  } else {
    mFactor = 1;
    mActiveTaps = mTaps2x;  // not read
    mTapSum = 1.0;
    mGain = 1.0;
  }
  for (int i = 0; i < 48; ++i) mPhaseTaps[i] = mActiveTaps[47 - i];
  Reset();
}

void ISPD_ITU::Reset() {
  for (int i = 0; i < 48; ++i) mRing[i] = 0.0;
  mRingPos = 0;
  mPeak = 0.0;
  mMaxPeak.store(0.0, std::memory_order_relaxed);
}

void ISPD_ITU::Drain() {
  // An input meets the taps for 48 / L inputs, its own included.
  for (int i = DrainLength(); i > 0; --i) Process(0.0);
}

namespace {
// The bits of lanes of doubles.
template <typename Lanes>
struct BitsOf;
template <>
struct BitsOf<Lanes2> {
  typedef unsigned long long Type __attribute__((vector_size(16)));
};
template <>
struct BitsOf<Lanes4> {
  typedef unsigned long long Type __attribute__((vector_size(32)));
};
template <>
struct BitsOf<Lanes8> {
  typedef unsigned long long Type __attribute__((vector_size(64)));
};

// |v| in every lane: the sign bits cleared.
template <typename Lanes>
VEXLORA_KERNEL_INLINE void ClearSigns(Lanes& v) {
  v = (Lanes)((typename BitsOf<Lanes>::Type)v & 0x7FFFFFFFFFFFFFFFULL);
}

// The largest lane of lanes that hold no NaN.
VEXLORA_KERNEL_INLINE double LargestOf(const Lanes2& a) { return a[1] > a[0] ? a[1] : a[0]; }
VEXLORA_KERNEL_INLINE double LargestOf(const Lanes4& a) {
  const Lanes2 low = {a[0], a[1]}, high = {a[2], a[3]};
  const Lanes2 larger = high > low ? high : low;
  return LargestOf(larger);
}

// All L phases of one input sample for N detectors whose rings stand at the same place.
// Every phase reads only the phase-0 copies of the inputs in the ring: phase i's tap
// s = 47 - i - m L meets entry (pos_i + s + 1) mod 48 with pos_i = pos + i, which is
// (pos - m L) mod 48 for every i. So the L copies of the new input are written first and the
// phases summed side by side in the lanes of one vector, each in the order m = 0, 1, ..., as
// the phase-by-phase form sums them; lane i of the taps of step m is h[47 - i - m L], which
// mPhaseTaps holds at m L + i. The N detectors' sums run side by side, each on its own, so
// that they overlap.
template <typename Lanes, int L, int N>
VEXLORA_KERNEL_INLINE void PhasePeaks(ISPD_ITU* d, const double* x) {
  constexpr int kSteps = 48 / L;
  const int pos = d[0].mRingPos;
  double in[N];
  Lanes copies[N];
  for (int k = 0; k < N; ++k) {
    in[k] = x[k];
    SplatLanes(copies[k], in[k]);
    copies[k] *= static_cast<double>(L);
    StoreLanes(d[k].mRing + pos, copies[k]);
  }
  const double* taps = d[0].mPhaseTaps;
  // Step 0 meets the new input, taken as it was written, not read back from the ring.
  Lanes y[N] = {};
  {
    Lanes t;
    LoadLanes(t, taps);
    for (int k = 0; k < N; ++k) y[k] += t * copies[k];
  }
  int at = pos == 0 ? 48 - L : pos - L;
#pragma GCC unroll 24
  for (int m = 1; m < kSteps; ++m) {
    Lanes t;
    LoadLanes(t, taps + m * L);
    for (int k = 0; k < N; ++k) y[k] += t * d[k].mRing[at];
    at = at == 0 ? 48 - L : at - L;
  }
  const int next = pos + L == 48 ? 0 : pos + L;
  const double gain = d[0].mGain;
#pragma GCC unroll 6
  for (int k = 0; k < N; ++k) {
    // The largest |y_i|, a NaN counting as 0: as c = max(c, |y_i|) from c = 0 takes them.
    // Without NaNs the order of taking the largest does not matter.
    Lanes a = y[k];
    ClearSigns(a);
    a = a == a ? a : Lanes{};
    const double c = LargestOf(a);
    const double ax = std::fabs(in[k]);
    const double peak = gain * (c > ax ? c : ax);
    d[k].mRingPos = next;
    d[k].mPeak = peak;
    if (peak > d[k].mMaxPeak.load(std::memory_order_relaxed)) d[k].mMaxPeak.store(peak, std::memory_order_relaxed);
  }
}

// count detectors, 1 to 6, that oversample by one factor and stand at one place.
VEXLORA_KERNEL_INLINE void PhasePeaksOf(ISPD_ITU* d, const double* x, int count) {
  if (d[0].mFactor == 4)
    WithChannelCount(count, [&](auto c) VEXLORA_KERNEL_LAMBDA { PhasePeaks<Lanes4, 4, c.value>(d, x); });
  else
    WithChannelCount(count, [&](auto c) VEXLORA_KERNEL_LAMBDA { PhasePeaks<Lanes2, 2, c.value>(d, x); });
}

void PortablePeaks(ISPD_ITU* d, const double* x, int count) { PhasePeaksOf(d, x, count); }

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxPeaks(ISPD_ITU* d, const double* x, int count) { PhasePeaksOf(d, x, count); }
#endif

// y + t h in two roundings, as the scalar form sums.
struct SeparateMulAdd {
  static constexpr bool kFuses = false;
  template <typename Lanes>
  static VEXLORA_KERNEL_INLINE void Add(Lanes& y, const Lanes& t, const Lanes& h) {
    y += t * h;
  }
};

#if VEXLORA_HAVE_AVX_KERNELS
// y + t h in one rounding: the bits of SeparateMulAdd wherever t h is exact, since then its
// first rounding changes nothing. Taken only where ProductsExact vouches for every product.
// Not always inline: its targets are wider than the kernels'; the wrappers that use it flatten.
struct FusedMulAdd {
  static constexpr bool kFuses = true;
  static VEXLORA_TARGET_FMA inline void Add(Lanes4& y, const Lanes4& t, const Lanes4& h) {
    y = _mm256_fmadd_pd(t, h, y);
  }
  static VEXLORA_TARGET_AVX512 inline void Add(Lanes8& y, const Lanes8& t, const Lanes8& h) {
    y = _mm512_fmadd_pd(t, h, y);
  }
};
#endif

// Whether every 4x tap times every value of H[0, count) is exact (the lanes after count read
// the zeros that follow). A tap is a x 2^-13 with |a| < 2^13; a finite h whose significand has
// its low 13 bits clear is b x 2^e with |b| < 2^40; so the product is a b x 2^(e - 13) with
// |a b| < 2^53, a double. With |h| at least 2^-1000 (or 0) the product is a normal number, so
// flushing tiny results to zero cannot tell the two forms apart either. Any float passes, as
// does 4 times a float; an infinity passes, as it gives the same infinities (or NaN) either
// way; NaN and full-width doubles do not.
template <typename Lanes>
VEXLORA_KERNEL_INLINE bool ProductsExact(const double* H, int count) {
  typedef typename BitsOf<Lanes>::Type Bits;
  constexpr int W = sizeof(Lanes) / sizeof(double);
  constexpr unsigned long long kTiny = 0x0170000000000000ULL;  // 2^-1000
  constexpr unsigned long long kInfinity = 0x7FF0000000000000ULL;
  Bits wide = {};
  for (int i = 0; i < count; i += W) {
    Lanes h;
    LoadLanes(h, H + i);
    const Bits b = (Bits)h & 0x7FFFFFFFFFFFFFFFULL;
    wide |= (b & 0x1FFFULL) | (Bits)(b - 1 < kTiny - 1) | (Bits)(b > kInfinity);
  }
  unsigned long long any = 0;
  for (int j = 0; j < W; ++j) any |= wide[j];
  return any == 0;
}

// The passes of a run over H and X (see RunPeaks): the peaks of the n samples, and the largest
// raised in the lanes.
template <typename Lanes, int L, int B, typename MulAdd>
VEXLORA_KERNEL_INLINE void PeakPasses(const ISPD_ITU& d, const double* H, const double* X, int n, double* peaks,
                                      int peakStride, Lanes& largest) {
  static_assert(!MulAdd::kFuses || L == 4, "only the 4x taps are short enough for exact products");
  constexpr int K = 48 / L;
  constexpr int W = sizeof(Lanes) / sizeof(double);
  constexpr int kStep = W * B;
  // Two lanes (the portable unit) splat a tap by a shuffle, and eight would by a permute on a
  // port the multiply-adds need: their splats are made once per run, four lanes' load as splats.
  // The fused kernels take the constant 4x taps whose products they vouch for, splat already.
  constexpr bool kTable = W != 4 && !MulAdd::kFuses;
  Lanes table[kTable ? 48 : 1];
  if constexpr (kTable)
    for (int j = 0; j < 48; ++j) SplatLanes(table[j], d.mPhaseTaps[j]);
  const double* taps = d.mPhaseTaps;
  Lanes gain, lane;
  SplatLanes(gain, d.mGain);
  for (int j = 0; j < W; ++j) lane[j] = j;
  for (int i = 0; i < n; i += kStep) {
    Lanes y[B][L] = {};
#pragma GCC unroll 24
    for (int m = 0; m < K; ++m) {
      Lanes h[B];
      for (int b = 0; b < B; ++b) LoadLanes(h[b], H + K - 1 + i + b * W - m);
      for (int p = 0; p < L; ++p) {
        Lanes t;
        if constexpr (MulAdd::kFuses)
          LoadLanes(t, kSplatTaps4x<W>.lanes[m * L + p]);
        else if constexpr (kTable)
          t = table[m * L + p];
        else
          SplatLanes(t, taps[m * L + p]);
        for (int b = 0; b < B; ++b) MulAdd::Add(y[b][p], t, h[b]);
      }
    }
    for (int b = 0; b < B; ++b) {
      // The largest |y_p| of each sample, a NaN counting as 0 (it is never larger), as the
      // detector takes them.
      Lanes c = {};
      for (int p = 0; p < L; ++p) {
        Lanes a = y[b][p];
        ClearSigns(a);
        c = a > c ? a : c;
      }
      Lanes ax;
      LoadLanes(ax, X + i + b * W);
      ClearSigns(ax);
      Lanes peak = gain * (c > ax ? c : ax);
      const int first = i + b * W;
      if (first + W <= n) {
        for (int j = 0; j < W; ++j) peaks[(first + j) * peakStride] = peak[j];
      } else {
        for (int j = 0; first + j < n; ++j) peaks[(first + j) * peakStride] = peak[j];
        // Lanes after the last sample do not count.
        peak = lane < static_cast<double>(n - first) ? peak : Lanes{};
      }
      // A NaN peak never raises the maximum.
      largest = peak > largest ? peak : largest;
    }
  }
}

// A run of n samples of one detector, W samples side by side in the lanes of a vector and B
// such vectors at a time, so that each tap is loaded once for B W samples. H holds the scaled
// inputs in time order, the K - 1 earlier ones from the ring first, so that phase p of sample i
// is the sum over m = 0, 1, ... of tap (m, p) times H[K - 1 + i - m], in the order the
// phase-by-phase form sums it. The largest peak is kept in the lanes as the run goes. A MulAdd
// that fuses takes only runs whose products are all exact: for any other run it returns false
// and leaves the detector as it was.
template <typename Lanes, int L, int B, typename MulAdd = SeparateMulAdd>
VEXLORA_KERNEL_INLINE bool RunPeaks(ISPD_ITU& d, const double* x, int stride, int n, double* peaks, int peakStride) {
  constexpr int K = 48 / L;
  constexpr int W = sizeof(Lanes) / sizeof(double);
  constexpr int kStep = W * B;
  double H[K - 1 + ISPD_ITU::kMaxRun + kStep - 1];
  double X[ISPD_ITU::kMaxRun + kStep - 1];
  const int pos = d.mRingPos;
  for (int m = 1, at = pos; m < K; ++m) {
    at = at == 0 ? 48 - L : at - L;
    H[K - 1 - m] = d.mRing[at];
  }
  for (int i = 0; i < n; ++i) {
    X[i] = x[i * stride];
    H[K - 1 + i] = L * X[i];
  }
  for (int i = n; i < n + kStep - 1; ++i) X[i] = H[K - 1 + i] = 0.0;  // the lanes after the last sample
  if constexpr (MulAdd::kFuses)
    if (!ProductsExact<Lanes>(H, K - 1 + n)) return false;
  Lanes largest = {};
  PeakPasses<Lanes, L, B, MulAdd>(d, H, X, n, peaks, peakStride, largest);
  // Without NaNs the order of taking the largest does not matter.
  double maxPeak = d.mMaxPeak.load(std::memory_order_relaxed);
  for (int j = 0; j < W; ++j) maxPeak = largest[j] > maxPeak ? largest[j] : maxPeak;
  d.mMaxPeak.store(maxPeak, std::memory_order_relaxed);
  d.mPeak = peaks[(n - 1) * peakStride];
  // The ring as the samples one by one leave it: each of the last K inputs L times at its place.
  const int from = n > K ? n - K : 0;
  for (int j = from, at = (pos + from * L) % 48; j < n; ++j) {
    for (int q = 0; q < L; ++q) d.mRing[at + q] = H[K - 1 + j];
    at = at + L == 48 ? 0 : at + L;
  }
  d.mRingPos = (pos + n * L) % 48;
  return true;
}

// A run without oversampling: the magnitudes, gain applied, W at a time.
template <typename Lanes>
VEXLORA_KERNEL_INLINE void RunMagnitudes(ISPD_ITU& d, const double* x, int stride, int n, double* peaks,
                                         int peakStride) {
  constexpr int W = sizeof(Lanes) / sizeof(double);
  Lanes gain, largest = {};
  SplatLanes(gain, d.mGain);
  int i = 0;
  for (; i + W <= n; i += W) {
    Lanes a;
    for (int j = 0; j < W; ++j) a[j] = x[(i + j) * stride];
    ClearSigns(a);
    const Lanes peak = gain * a;
    for (int j = 0; j < W; ++j) peaks[(i + j) * peakStride] = peak[j];
    largest = peak > largest ? peak : largest;
  }
  double maxPeak = d.mMaxPeak.load(std::memory_order_relaxed);
  for (int j = 0; j < W; ++j) maxPeak = largest[j] > maxPeak ? largest[j] : maxPeak;
  for (; i < n; ++i) {
    const double peak = d.mGain * std::fabs(x[i * stride]);
    peaks[i * peakStride] = peak;
    if (peak > maxPeak) maxPeak = peak;
  }
  d.mMaxPeak.store(maxPeak, std::memory_order_relaxed);
  d.mPeak = peaks[(n - 1) * peakStride];
}

// Two samples side by side: the width every target's vectors have.
void PortablePeakRun(ISPD_ITU& d, const double* x, int stride, int n, double* peaks, int peakStride) {
  if (d.mFactor == 4)
    RunPeaks<Lanes2, 4, 2>(d, x, stride, n, peaks, peakStride);
  else if (d.mFactor == 2)
    RunPeaks<Lanes2, 2, 2>(d, x, stride, n, peaks, peakStride);
  else
    RunMagnitudes<Lanes2>(d, x, stride, n, peaks, peakStride);
}

#if VEXLORA_HAVE_AVX_KERNELS
// Not inlined into the wider wrappers, whose targets made it measurably slower there.
VEXLORA_TARGET_AVX __attribute__((noinline)) void AvxPeakRun(ISPD_ITU& d, const double* x, int stride, int n,
                                                             double* peaks, int peakStride) {
  if (d.mFactor == 4)
    RunPeaks<Lanes4, 4, 1>(d, x, stride, n, peaks, peakStride);
  else if (d.mFactor == 2)
    RunPeaks<Lanes4, 2, 1>(d, x, stride, n, peaks, peakStride);
  else
    RunMagnitudes<Lanes4>(d, x, stride, n, peaks, peakStride);
}

// Fused multiply-adds where they give the same bits, eight samples a pass; any other run as
// plain AVX runs it.
VEXLORA_TARGET_FMA __attribute__((flatten)) void FmaPeakRun(ISPD_ITU& d, const double* x, int stride, int n,
                                                            double* peaks, int peakStride) {
  if (d.mFactor == 4 && RunPeaks<Lanes4, 4, 2, FusedMulAdd>(d, x, stride, n, peaks, peakStride)) return;
  AvxPeakRun(d, x, stride, n, peaks, peakStride);
}

// Sixteen samples a pass: fused multiply-adds where they give the same bits, else the separate
// arithmetic, whose chains of adds want that many samples in flight.
VEXLORA_TARGET_AVX512 __attribute__((flatten)) void Avx512PeakRun(ISPD_ITU& d, const double* x, int stride, int n,
                                                                  double* peaks, int peakStride) {
  if (d.mFactor == 4) {
    if (!RunPeaks<Lanes8, 4, 2, FusedMulAdd>(d, x, stride, n, peaks, peakStride))
      RunPeaks<Lanes8, 4, 2>(d, x, stride, n, peaks, peakStride);
  } else if (d.mFactor == 2) {
    RunPeaks<Lanes8, 2, 2>(d, x, stride, n, peaks, peakStride);
  } else {
    AvxPeakRun(d, x, stride, n, peaks, peakStride);
  }
}
#endif

// Detectors [0, count) that oversample as the first one does and stand where it stands; at most 6.
int SameStep(const ISPD_ITU* detectors, int count) {
  int n = 1;
  while (n < count && n < 6 && detectors[n].mFactor == detectors[0].mFactor &&
         detectors[n].mRingPos == detectors[0].mRingPos)
    ++n;
  return n;
}
}  // namespace

void ISPD_ITU::Process(double x) { ProcessChannels(this, &x, 1); }

void ISPD_ITU::ProcessChannels(ISPD_ITU* detectors, const double* x, int count) {
#if VEXLORA_HAVE_AVX_KERNELS
  const bool avx = ActiveVectorUnit() == VectorUnit::Avx;
#endif
  while (count > 0) {
    ISPD_ITU& d = detectors[0];
    int n = 1;
    if (d.mFactor == 1) {
      d.mPeak = d.mGain * std::fabs(x[0]);
      if (d.mPeak > d.mMaxPeak.load(std::memory_order_relaxed)) d.mMaxPeak.store(d.mPeak, std::memory_order_relaxed);
    } else {
      n = SameStep(detectors, count);
#if VEXLORA_HAVE_AVX_KERNELS
      if (avx) {
        AvxPeaks(detectors, x, n);
      } else {
        PortablePeaks(detectors, x, n);
      }
#else
      PortablePeaks(detectors, x, n);
#endif
    }
    detectors += n;
    x += n;
    count -= n;
  }
}

void ISPD_ITU::ProcessRun(const double* x, int stride, int n, double* peaks, int peakStride) {
  if (n <= 0) return;
  void (*run)(ISPD_ITU&, const double*, int, int, double*, int) = PortablePeakRun;
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) {
    const AvxLevel level = ActiveAvxLevel();
    run = level == AvxLevel::Avx512 ? Avx512PeakRun : level == AvxLevel::Fma ? FmaPeakRun : AvxPeakRun;
  }
#endif
  for (int start = 0; start < n; start += kMaxRun) {
    const int count = n - start < kMaxRun ? n - start : kMaxRun;
    run(*this, x + start * stride, stride, count, peaks + start * peakStride, peakStride);
  }
}
