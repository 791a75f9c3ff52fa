#include "ISPD_ITU.h"

#include <cmath>

namespace {
// ITU-R BS.1770 Annex 2, 4x interpolation: entry 4k + p is coefficient k of phase p.
// clang-format off
const double kTaps4x[48] = {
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
  Reset();
}

void ISPD_ITU::Reset() {
  for (int i = 0; i < 48; ++i) mRing[i] = 0.0;
  mRingPos = 0;
  mPeak = 0.0;
  mMaxPeak.store(0.0, std::memory_order_relaxed);
}

void ISPD_ITU::Drain() {
  if (mFactor <= 1) return;
  // An input meets the taps for 48 / L inputs, its own included.
  for (int i = 1; i < mTapCount / mFactor; ++i) Process(0.0);
}

namespace {
// All L phases of one input sample. Every phase reads only the phase-0 copies of the inputs
// in the ring: phase i's tap s = 47 - i - m L meets entry (pos_i + s + 1) mod 48 with
// pos_i = pos + i, which is (pos - m L) mod 48 for every i. So the L copies of the new input
// are written first and the phases summed side by side, each in the order m = 0, 1, ...,
// which keeps every product and every partial sum as the phase-by-phase form has them.
template <int L>
inline double PhasePeak(const double* h, double* ring, int& ringPos, double d) {
  const int pos = ringPos;
  for (int i = 0; i < L; ++i) ring[pos + i] = d;
  double y[L];
  for (int i = 0; i < L; ++i) y[i] = 0.0;
  int idx = pos;
  for (int m = 0; m < 48 / L; ++m) {
    const double v = ring[idx];
    const double* t = h + 47 - m * L;
    for (int i = 0; i < L; ++i) y[i] += t[-i] * v;
    idx = idx == 0 ? 48 - L : idx - L;
  }
  ringPos = pos + L == 48 ? 0 : pos + L;
  double c = 0.0;
  for (int i = 0; i < L; ++i) {
    const double a = std::fabs(y[i]);
    c = a > c ? a : c;
  }
  return c;
}
}  // namespace

void ISPD_ITU::Process(double x) {
  const double ax = std::fabs(x);
  double v = ax;
  if (mFactor == 4) {
    const double c = PhasePeak<4>(mActiveTaps, mRing, mRingPos, 4 * x);
    v = c > ax ? c : ax;
  } else if (mFactor == 2) {
    const double c = PhasePeak<2>(mActiveTaps, mRing, mRingPos, 2 * x);
    v = c > ax ? c : ax;
  }
  mPeak = mGain * v;
  if (mPeak > mMaxPeak.load(std::memory_order_relaxed)) mMaxPeak.store(mPeak, std::memory_order_relaxed);
}
