// The EBU meter against libebur128 on a programme-like 5.1 signal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Ebur128Reference.h"
#include "ebu_test_support.h"
#include "programme_signal.h"

using namespace ebutest;

namespace {
struct Readings {
  double integrated, range, maxMomentary, maxShortTerm, truePeakDb;
};

Readings Vexlora(const std::vector<double>& x, double rate) {
  auto m = MakeMeter(rate);
  for (size_t n = 0; n < x.size() / 6; ++n) Feed(*m, &x[n * 6], EBU_CH_5_1);
  double tp = 0.0;
  for (int c = 0; c < 6; ++c)
    if (c != 3)  // libebur128 measures no true peak on a channel it does not weigh (the LFE)
      tp = std::max(tp, m->mTruePeak[c].mMaxPeak.load());
  return {m->mIntegrated.mLoudness, m->mRange.mRange, Lufs(m->mMomentary.mMax), Lufs(m->mShortTerm.mMax), Db(tp)};
}

// libebur128 gives momentary and short-term loudness on request only: ask every 10 ms
// (momentary) and every 25 ms (short-term) for the maxima.
Readings Reference(const std::vector<double>& x, double rate) {
  ebur128_state* st = MakeEbur128Reference51(rate);
  const size_t frames = x.size() / 6;
  const size_t step = static_cast<size_t>(rate / 100);
  double maxM = -HUGE_VAL, maxS = -HUGE_VAL, v;
  for (size_t n = 0, k = 0; n < frames; n += step, ++k) {
    const size_t count = std::min(step, frames - n);
    ebur128_add_frames_double(st, &x[n * 6], count);
    if (n + count >= static_cast<size_t>(0.4 * rate) && ebur128_loudness_momentary(st, &v) == EBUR128_SUCCESS)
      maxM = std::max(maxM, v);
    if (k % 5 == 4 && n + count >= static_cast<size_t>(3 * rate) &&
        ebur128_loudness_shortterm(st, &v) == EBUR128_SUCCESS)
      maxS = std::max(maxS, v);
  }
  Readings r{};
  ebur128_loudness_global(st, &r.integrated);
  ebur128_loudness_range(st, &r.range);
  r.maxMomentary = maxM;
  r.maxShortTerm = maxS;
  double tp = 0.0;
  for (unsigned c = 0; c < 6; ++c) {
    if (c == 3) continue;
    ebur128_true_peak(st, c, &v);
    tp = std::max(tp, v);
  }
  r.truePeakDb = Db(tp);
  ebur128_destroy(&st);
  return r;
}
}  // namespace

TEST(EBUReference, ProgrammeIn51AgreesWithLibebur128) {
  const double rate = 48000.0;
  const std::vector<double> x = programme::Make51(40.0, rate);
  const Readings ours = Vexlora(x, rate);
  const Readings ref = Reference(x, rate);
  // Integrated loudness: both gate 400 ms blocks, but ours come every 4801 samples and
  // libebur128's every 4800, so the gated sets differ by a few blocks; the EBU's own
  // tolerance for programme loudness is 0.1 LU.
  EXPECT_NEAR(ours.integrated, ref.integrated, 0.1) << "integrated loudness";
  // Loudness range: ours takes a short-term block every 100 ms, libebur128 one per second,
  // and the percentile indices are rounded differently; Tech 3342 allows 1 LU, the two
  // agree much closer on this signal.
  EXPECT_NEAR(ours.range, ref.range, 0.5) << "loudness range";
  // Maxima: ours follows every sample, libebur128 is asked every 10 / 25 ms. Ours can only
  // lie at or above the sampled reference (same filter and window), and the envelope moves
  // less than a few hundredths of a dB between two requests.
  EXPECT_GE(ours.maxMomentary, ref.maxMomentary - 0.005) << "maximum momentary";
  EXPECT_LE(ours.maxMomentary, ref.maxMomentary + 0.05) << "maximum momentary";
  EXPECT_GE(ours.maxShortTerm, ref.maxShortTerm - 0.005) << "maximum short-term";
  EXPECT_LE(ours.maxShortTerm, ref.maxShortTerm + 0.05) << "maximum short-term";
  // True peak: both oversample 4x at 48 kHz but with different interpolation filters. Ours
  // divides by the tap sum of the BS.1770 table (3.95, not 4), which reads about 0.1 dB
  // higher; BS.1770 allows +0.2 / -0.4 dB around the true value, so 0.2 dB between the two.
  EXPECT_NEAR(ours.truePeakDb, ref.truePeakDb, 0.2) << "maximum true peak";
  RecordProperty("integrated", std::to_string(ours.integrated) + " / " + std::to_string(ref.integrated));
  printf("ours I %.3f LRA %.3f Mmax %.3f Smax %.3f TP %.3f\nref  I %.3f LRA %.3f Mmax %.3f Smax %.3f TP %.3f\n",
         ours.integrated, ours.range, ours.maxMomentary, ours.maxShortTerm, ours.truePeakDb, ref.integrated, ref.range,
         ref.maxMomentary, ref.maxShortTerm, ref.truePeakDb);
}
