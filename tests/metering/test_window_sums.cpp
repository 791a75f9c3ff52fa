// Sliding windows after one wild sample (a feedback blow-up upstream): once it has left a
// window, every block of that window reads what the window's own samples give, in both EBU
// windows and in the RMS meter, whatever its size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "RMSMM6.h"
#include "ebu_test_support.h"

using namespace ebutest;

namespace {
const double kWildSamples[] = {1e3, 1e9, 1e30};

// A steady level near -20 dBFS that moves a little, so no two windows hold the same samples.
double Tame(long n) { return 0.1 * (1.0 + 0.2 * std::sin(0.0007 * static_cast<double>(n))); }
}  // namespace

// The same signal through two windows, one of them hit by a wild value: every block whose
// window no longer holds it equals the other's to the last bit.
TEST(WindowSums, EbuWindowBlocksReadOnlyTheirOwnSamples) {
  struct Case {
    const char* name;
    double windowMs;
    double ratio;
  };
  const Case cases[] = {{"momentary", 400.0, 0.75}, {"short-term", 3000.0, 1.0 - 100.0 / 3000.0}};
  for (const Case& c : cases) {
    for (double wild : kWildSamples) {
      SCOPED_TRACE(std::string(c.name) + ", wild sample " + std::to_string(wild));
      RMS_MS hit{};
      RMS_MS clean{};
      hit.Init(c.windowMs, c.ratio, 48000.0);
      clean.Init(c.windowMs, c.ratio, 48000.0);
      const long W = hit.mWindowSamples;
      const long wildAt = W + 777;
      int compared = 0;
      for (long n = 0; n < wildAt + 3 * W; ++n) {
        const double s = Tame(n) * Tame(n);
        const int a = hit.ProcessSum(n == wildAt ? wild * wild : s);
        const int b = clean.ProcessSum(s);
        ASSERT_EQ(a, b) << "sample " << n;
        if (a && n >= wildAt + W) {
          ASSERT_EQ(hit.mValue, clean.mValue) << "block at sample " << n;
          ++compared;
        }
      }
      EXPECT_GE(compared, 5);
    }
  }
}

TEST(WindowSums, RmsMeterValuesReadOnlyTheirOwnSamples) {
  for (double windowMs : {10.0, 300.0, 400.0, 3000.0, 10000.0}) {
    for (double wild : kWildSamples) {
      SCOPED_TRACE("window " + std::to_string(windowMs) + " ms, wild sample " + std::to_string(wild));
      std::unique_ptr<RMSMM6> meters[2] = {std::make_unique<RMSMM6>(), std::make_unique<RMSMM6>()};
      for (auto& m : meters) {
        m->Init(10.0, 10000.0, 48000.0);
        m->mWindowMs = windowMs;
        m->mWindowSamples = static_cast<int>(windowMs * 0.001 * m->mSampleRate);
        m->mUpdateRatio = windowMs < 400.0 ? 0.75 : 1.0 - 100.0 / windowMs;
        m->Reset();
      }
      RMSMM6& hit = *meters[0];
      RMSMM6& clean = *meters[1];
      const long W = hit.mWindowSamples;
      const long wildAt = W / 2 + 3;
      int compared = 0;
      for (long n = 0; n < wildAt + 3 * W; ++n) {
        const double x = Tame(n);
        const int a = hit.Process_Loudness(n == wildAt ? wild : x, x, 0, 0, 0, 0, 1.0, RMS_CH_STEREO, 0);
        const int b = clean.Process_Loudness(x, x, 0, 0, 0, 0, 1.0, RMS_CH_STEREO, 0);
        ASSERT_EQ(a, b) << "sample " << n;
        if (a && n >= wildAt + W) {
          ASSERT_EQ(hit.mMomentaryMS, clean.mMomentaryMS) << "value at sample " << n;
          ++compared;
        }
      }
      EXPECT_GE(compared, 5);
    }
  }
}

// A -20 dBFS tone in "2.0" with one wild sample at 1 s: 25 s later momentary and short-term
// loudness read as if it had never come (to rounding in the K-weighting's decay).
TEST(WindowSums, EbuMeterRecoversFromAWildSample) {
  for (double wild : kWildSamples) {
    SCOPED_TRACE("wild sample " + std::to_string(wild));
    auto hit = MakeMeter(48000.0);
    auto clean = MakeMeter(48000.0);
    const long wildAt = 48000;
    for (long n = 0; n < 26 * 48000; ++n) {
      const double v = 0.1 * std::sin(2.0 * M_PI * 997.0 * static_cast<double>(n) / 48000.0);
      const double x[6] = {n == wildAt ? wild : v, v, 0, 0, 0, 0};
      const double y[6] = {v, v, 0, 0, 0, 0};
      Feed(*hit, x, EBU_CH_2_0);
      Feed(*clean, y, EBU_CH_2_0);
    }
    ASSERT_NEAR(Lufs(clean->mMomentary.mValue), -20.0, 0.1);
    EXPECT_NEAR(hit->mMomentary.mValue / clean->mMomentary.mValue, 1.0, 1e-9);
    EXPECT_NEAR(hit->mShortTerm.mValue / clean->mShortTerm.mValue, 1.0, 1e-9);
  }
}
