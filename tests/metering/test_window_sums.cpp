// Sliding windows after one wild sample (a feedback blow-up upstream): once it has left a
// window, every block of that window reads what the window's own samples give, in both EBU
// windows and in the RMS meter, whatever its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RMSMM6.h"
#include "WindowRuns.h"
#include "ebu_test_support.h"

using namespace ebutest;

namespace {
const double kWildSamples[] = {1e3, 1e9, 1e30};

// A steady level near -20 dBFS that moves a little, so no two windows hold the same samples.
double Tame(long n) { return 0.1 * (1.0 + 0.2 * std::sin(0.0007 * static_cast<double>(n))); }

// The EBU meter's two windows.
struct EbuWindow {
  const char* name;
  double windowMs;
  double ratio;
};
const EbuWindow kEbuWindows[] = {{"momentary", 400.0, 0.75}, {"short-term", 3000.0, 1.0 - 100.0 / 3000.0}};

// The EBU meter's two windows, stepped side by side as the meter steps them.
struct EbuWindows {
  RMS_MS w[2] = {};
  explicit EbuWindows(double rate) {
    for (int k = 0; k < 2; ++k) w[k].Init(kEbuWindows[k].windowMs, kEbuWindows[k].ratio, rate);
  }
  // n sums; each window's blocks onto its list.
  void Step(const double* s, int n, std::vector<double> blocks[2]) {
    RMS_MS::ProcessSumsOfBoth(
        w[0], w[1], s, 1, n, [&](double ms) { blocks[0].push_back(ms); }, [&](double ms) { blocks[1].push_back(ms); });
  }
};
}  // namespace

// The same signal through two meters' windows, one of them hit by a wild value: every block whose
// window no longer holds it equals the other's to the last bit.
TEST(WindowSums, EbuWindowBlocksReadOnlyTheirOwnSamples) {
  for (double wild : kWildSamples) {
    SCOPED_TRACE("wild sample " + std::to_string(wild));
    EbuWindows hit(48000.0), clean(48000.0);
    const long wildAt = hit.w[1].mWindowSamples + 777;
    int compared[2] = {0, 0};
    for (long n = 0; n < wildAt + 3 * hit.w[1].mWindowSamples; ++n) {
      const double s = Tame(n) * Tame(n);
      const double h = n == wildAt ? wild * wild : s;
      std::vector<double> a[2], b[2];
      hit.Step(&h, 1, a);
      clean.Step(&s, 1, b);
      for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(a[k].size(), b[k].size()) << kEbuWindows[k].name << ", sample " << n;
        if (!a[k].empty() && n >= wildAt + hit.w[k].mWindowSamples) {
          ASSERT_EQ(a[k][0], b[k][0]) << kEbuWindows[k].name << ", block at sample " << n;
          ASSERT_EQ(hit.w[k].mValue, clean.w[k].mValue) << kEbuWindows[k].name << ", block at sample " << n;
          ++compared[k];
        }
      }
    }
    for (int k = 0; k < 2; ++k) EXPECT_GE(compared[k], 5) << kEbuWindows[k].name;
  }
}

TEST(WindowSums, RmsMeterValuesReadOnlyTheirOwnSamples) {
  for (double windowMs : {10.0, 300.0, 400.0, 3000.0, 10000.0}) {
    for (double wild : kWildSamples) {
      SCOPED_TRACE("window " + std::to_string(windowMs) + " ms, wild sample " + std::to_string(wild));
      std::unique_ptr<RMSMM6> meters[2] = {std::make_unique<RMSMM6>(), std::make_unique<RMSMM6>()};
      for (auto& m : meters) {
        m->Init(10.0, 10000.0, 48000.0);
        m->SetWindow(windowMs);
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

namespace {
// An EBU window sample by sample, its maximum taken as a mean square on every sample.
struct WindowBySample {
  std::vector<double> ring;
  int W, pos = 0, since = 0;
  double ratio, sum = 0.0, value = 0.0, max = 0.0;
  bool full = false;
  WindowRuns runs;
  WindowRuns::Current current;
  WindowBySample(int windowSamples, double updateRatio)
      : ring(windowSamples, 0.0), W(windowSamples), ratio(updateRatio) {
    runs.Start(W, ratio);
    current = runs.TakeCurrent();
  }
  bool Step(double s) {
    sum = sum + s;
    const double old = ring[pos];
    ring[pos++] = s;
    ++since;
    runs.Add(s, current);
    if (pos == W) {
      pos = 0;
      if (!full) max = sum / W;
      full = true;
    } else if (!full) {
      return false;
    }
    sum = sum - old;
    if (sum < 0.0) sum = 0.0;
    const bool block = since > (1.0 - ratio) * W;
    if (block && runs.Exact()) sum = runs.WindowSum(current);
    if (sum / W > max) max = sum / W;
    if (block) {
      since = 0;
      value = sum / W;
    }
    return block;
  }
};
}  // namespace

// Both EBU windows fed runs of sums side by side, each against the window taken sample by sample,
// bit for bit: the maximum, the values and the blocks handed on, at rates from 8 to 384 kHz,
// through silence, a wild sample and a NaN once both are full (which the maximum never takes).
TEST(WindowSums, EbuWindowRunsEqualTheWindowSampleBySample) {
  for (double rate : {8000.0, 11025.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    EbuWindows windows(rate);
    RMS_MS* w = windows.w;
    WindowBySample refs[2] = {{w[0].mWindowSamples, kEbuWindows[0].ratio}, {w[1].mWindowSamples, kEbuWindows[1].ratio}};
    const long total = 2L * w[1].mWindowSamples + static_cast<long>(rate);
    std::vector<double> s(static_cast<size_t>(total));
    for (long n = 0; n < total; ++n) s[n] = n > total / 3 && n < total / 2 ? 0.0 : Tame(n) * Tame(n);
    s[total / 4] = 1e30;
    s[w[1].mWindowSamples + 100] = std::nan("");
    std::vector<double> blocks[2], refBlocks[2];
    auto same = [](double a, double b) { return a == b || (a != a && b != b); };
    for (long at = 0, run = 0; at < total; ++run) {
      const long n = std::min(total - at, 1 + (run * 131) % 700);
      windows.Step(&s[at], static_cast<int>(n), blocks);
      at += n;
      for (int k = 0; k < 2; ++k) {
        WindowBySample& ref = refs[k];
        for (long i = at - n; i < at; ++i)
          if (ref.Step(s[i])) refBlocks[k].push_back(ref.value);
        ASSERT_TRUE(same(w[k].mMax, ref.max))
            << kEbuWindows[k].name << ", after sample " << at << ": " << w[k].mMax << ", sample by sample " << ref.max;
        ASSERT_TRUE(same(w[k].mSum, ref.sum)) << kEbuWindows[k].name << ", after sample " << at;
        ASSERT_TRUE(same(w[k].mValue, ref.value)) << kEbuWindows[k].name << ", after sample " << at;
      }
    }
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(blocks[k].size(), refBlocks[k].size()) << kEbuWindows[k].name;
      for (size_t b = 0; b < blocks[k].size(); ++b)
        ASSERT_TRUE(same(blocks[k][b], refBlocks[k][b])) << kEbuWindows[k].name << ", block " << b;
      EXPECT_GT(w[k].mMax, 0.0) << kEbuWindows[k].name;
    }
  }
}

namespace {
// Two programmes: the one a meter had before its reset, loud, and the one after it.
double Before(long n) { return 0.7 * std::sin(0.0031 * static_cast<double>(n)) + 0.2; }
double After(long n) { return n % 9000 < 2500 ? 0.0 : Tame(n); }
bool Same(double a, double b) { return a == b || (a != a && b != b); }
}  // namespace

// A window reset after a loud programme, long enough to have filled its ring and then some,
// reads on the next programme as a fresh window on the same programme, bit for bit, block by
// block: whatever its ring held before the reset never shows. Windows with exact sums and
// without them (more runs than kept, a step longer than the window), at rates from 8 to 384 kHz.
TEST(WindowSums, AResetWindowReadsAsAFreshOne) {
  struct Case {
    double windowMs, ratio;
  };
  // clang-format off
  const Case cases[] = {
    {400.0, 0.75}, {3000.0, 1.0 - 100.0 / 3000.0}, {10.0, 0.75},
    {2000.0, 0.999},  // a block every 2 ms: more runs than a window keeps
    {50.0, -0.5},     // a step longer than the window
  };
  // clang-format on
  for (double rate : {8000.0, 44100.0, 96000.0, 384000.0})
    for (const Case& c : cases) {
      SCOPED_TRACE("window " + std::to_string(c.windowMs) + " ms, ratio " + std::to_string(c.ratio) + ", rate " +
                   std::to_string(rate));
      // The first programme steps a third window beside the one reset, as the meter steps its two.
      RMS_MS reset{}, fresh{}, beside{};
      reset.Init(c.windowMs, c.ratio, rate);
      beside.Init(c.windowMs, c.ratio, rate);
      const long W = reset.mWindowSamples;
      std::vector<double> s(static_cast<size_t>(W + W / 3 + 17));
      for (size_t n = 0; n < s.size(); ++n) s[n] = Before(static_cast<long>(n)) * Before(static_cast<long>(n));
      RMS_MS::ProcessSumsOfBoth(
          reset, beside, s.data(), 1, static_cast<int>(s.size()), [](double) {}, [](double) {});
      reset.Reset();
      fresh.Init(c.windowMs, c.ratio, rate);
      s.resize(static_cast<size_t>(2 * W + static_cast<long>(0.3 * rate)));
      for (size_t n = 0; n < s.size(); ++n) s[n] = After(static_cast<long>(n)) * After(static_cast<long>(n));
      std::vector<double> blocks[2];
      for (long at = 0, run = 0; at < static_cast<long>(s.size()); ++run) {
        const int n = static_cast<int>(std::min<long>(static_cast<long>(s.size()) - at, 1 + (run * 131) % 700));
        // Side by side, as the meter steps its two windows.
        RMS_MS::ProcessSumsOfBoth(
            reset, fresh, &s[at], 1, n, [&](double ms) { blocks[0].push_back(ms); },
            [&](double ms) { blocks[1].push_back(ms); });
        at += n;
        ASSERT_EQ(blocks[0].size(), blocks[1].size()) << "after sample " << at;
        ASSERT_TRUE(Same(reset.mValue, fresh.mValue)) << "after sample " << at;
        ASSERT_TRUE(Same(reset.mMax, fresh.mMax)) << "after sample " << at;
        ASSERT_TRUE(Same(reset.mSum, fresh.mSum)) << "after sample " << at;
        ASSERT_EQ(reset.mFull, fresh.mFull) << "after sample " << at;
      }
      for (size_t k = 0; k < blocks[0].size(); ++k) ASSERT_TRUE(Same(blocks[0][k], blocks[1][k])) << "block " << k;
      EXPECT_GT(blocks[0].size(), 2u);
    }
}

// The same for the RMS meter, fed through the audio path's entry point, at windows across its
// range.
TEST(WindowSums, AResetRmsMeterReadsAsAFreshOne) {
  for (double rate : {8000.0, 44100.0, 96000.0, 384000.0})
    for (double windowMs : {10.0, 300.0, 600.0, 10000.0}) {
      SCOPED_TRACE("window " + std::to_string(windowMs) + " ms, rate " + std::to_string(rate));
      std::unique_ptr<RMSMM6> meters[2] = {std::make_unique<RMSMM6>(), std::make_unique<RMSMM6>()};
      for (auto& m : meters) {
        m->Init(10.0, 10000.0, rate);
        m->SetWindow(windowMs);
      }
      RMSMM6& reset = *meters[0];
      RMSMM6& fresh = *meters[1];
      const long W = reset.mWindowSamples;
      std::vector<double> frames(6 * 512, 0.0);
      auto play = [&](RMSMM6& m, double (*programme)(long), long from, long to) {
        int values = 0;
        for (long at = from; at < to;) {
          const int n = static_cast<int>(std::min<long>(to - at, 512));
          for (int i = 0; i < n; ++i) frames[6 * i] = frames[6 * i + 1] = programme(at + i);
          values += m.MeterFrames(frames.data(), nullptr, n, RMS_CH_STEREO, 0);
          at += n;
        }
        return values;
      };
      play(reset, Before, 0, W + W / 3 + 17);
      reset.Reset();
      const long total = 2 * W + static_cast<long>(0.3 * rate);
      int values = 0;
      for (long at = 0; at < total; at += 4096) {
        const long to = std::min(total, at + 4096);
        const int a = play(reset, After, at, to);
        ASSERT_EQ(a, play(fresh, After, at, to)) << "after sample " << to;
        values += a;
        ASSERT_TRUE(Same(reset.mMomentaryMS, fresh.mMomentaryMS)) << "after sample " << to;
        ASSERT_TRUE(Same(reset.mMomentaryMaxMS, fresh.mMomentaryMaxMS)) << "after sample " << to;
        ASSERT_TRUE(Same(reset.mLongTermMS, fresh.mLongTermMS)) << "after sample " << to;
        ASSERT_TRUE(Same(reset.mPeakMax, fresh.mPeakMax)) << "after sample " << to;
        ASSERT_TRUE(Same(reset.mWindowSum, fresh.mWindowSum)) << "after sample " << to;
      }
      EXPECT_GT(values, 2);
    }
}

// The EBU meter reset after a loud programme reads on the next one as a fresh meter does: every
// reading, true peaks and holds included, at rates from 8 to 384 kHz.
TEST(WindowSums, AResetEbuMeterReadsAsAFreshOne) {
  for (double rate : {8000.0, 44100.0, 96000.0, 384000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto reset = MakeMeter(rate);
    auto fresh = MakeMeter(rate);
    std::vector<double> frames(6 * 512, 0.0);
    auto play = [&](EBUMM6& m, double (*programme)(long), long from, long to) {
      for (long at = from; at < to;) {
        const int n = static_cast<int>(std::min<long>(to - at, 512));
        for (int i = 0; i < n; ++i) frames[6 * i] = frames[6 * i + 1] = programme(at + i);
        m.ProcessFrames(frames.data(), n, EBU_CH_2_0, 1);
        at += n;
      }
    };
    play(*reset, Before, 0, static_cast<long>(4.3 * rate));
    reset->Reset();
    const long total = static_cast<long>(7.0 * rate);
    for (long at = 0; at < total; at += static_cast<long>(0.25 * rate)) {
      const long to = std::min(total, at + static_cast<long>(0.25 * rate));
      play(*reset, After, at, to);
      play(*fresh, After, at, to);
      ASSERT_TRUE(Same(reset->mMomentary.mValue, fresh->mMomentary.mValue)) << "after sample " << to;
      ASSERT_TRUE(Same(reset->mMomentary.mMax, fresh->mMomentary.mMax)) << "after sample " << to;
      ASSERT_TRUE(Same(reset->mShortTerm.mValue, fresh->mShortTerm.mValue)) << "after sample " << to;
      ASSERT_TRUE(Same(reset->mShortTerm.mMax, fresh->mShortTerm.mMax)) << "after sample " << to;
      ASSERT_TRUE(Same(reset->mIntegrated.mLoudness, fresh->mIntegrated.mLoudness)) << "after sample " << to;
      ASSERT_TRUE(Same(reset->mRange.mRange, fresh->mRange.mRange)) << "after sample " << to;
      for (int c = 0; c < 2; ++c) {
        ASSERT_TRUE(Same(reset->mTruePeak[c].mMaxPeak, fresh->mTruePeak[c].mMaxPeak)) << "after sample " << to;
        ASSERT_TRUE(Same(reset->mChannelPeak[c].mBar, fresh->mChannelPeak[c].mBar)) << "after sample " << to;
        ASSERT_TRUE(Same(reset->mChannelPeak[c].mHold, fresh->mChannelPeak[c].mHold)) << "after sample " << to;
      }
    }
    EXPECT_GT(fresh->mIntegrated.mLoudness, -70.0);
  }
}
