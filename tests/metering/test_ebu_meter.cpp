// EBU R128 meter: K-weighting, block timing, channel weights, integrate flag, reset,
// maxima that follow the sliding window, and the EBU test signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReferenceData.h"
#include "ebu_test_support.h"
#include "programme_signal.h"
#include "vector_units.h"

using namespace ebutest;

namespace {
Frames Sine(size_t frames, double rate, double freq, double amplitude, unsigned mask) {
  Frames f;
  f.data.assign(frames * 6, 0.0);
  for (size_t n = 0; n < frames; ++n) {
    const double v = amplitude * std::sin(2.0 * M_PI * freq * n / rate);
    for (int c = 0; c < 6; ++c)
      if (mask & (1u << c)) f.data[n * 6 + c] = v;
  }
  return f;
}
}  // namespace

TEST(EBUMeter, KWeightingAt48kHzMatchesTheBS1770Table) {
  auto m = MakeMeter(48000.0);
  const KFilterStage& s = m->mKShelf[0];
  const KFilterStage& h = m->mKHighPass[0];
  const double tol = 1e-8;
  EXPECT_NEAR(s.b0, 1.53512485958697, tol);
  EXPECT_NEAR(s.b1, -2.69169618940638, tol);
  EXPECT_NEAR(s.b2, 1.19839281085285, tol);
  EXPECT_NEAR(s.a1, -1.69065929318241, tol);
  EXPECT_NEAR(s.a2, 0.73248077421585, tol);
  EXPECT_NEAR(h.b0, 1.0, tol);
  EXPECT_NEAR(h.b1, -2.0, tol);
  EXPECT_NEAR(h.b2, 1.0, tol);
  EXPECT_NEAR(h.a1, -1.99004745483398, tol);
  EXPECT_NEAR(h.a2, 0.99007225036621, tol);
  for (int c = 1; c < 6; ++c) {
    EXPECT_EQ(m->mKShelf[c].b0, s.b0) << "all channels share one design, channel " << c;
    EXPECT_EQ(m->mKHighPass[c].a2, h.a2) << "channel " << c;
  }
}

TEST(EBUMeter, HighPassNumeratorAtOtherRatesIsScaledByItsHighFrequencyGain) {
  for (double rate : {44100.0, 96000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto m = MakeMeter(rate);
    const KFilterStage& h = m->mKHighPass[0];
    const double K = std::tan(119.80611514558424 / rate);
    const double a0 = K * K + K / 0.50032703732504 + 1.0;
    EXPECT_NEAR(h.b0, 1.00499489871469 / a0, 1e-15);
    EXPECT_NEAR(h.b1, -2.0 * h.b0, 1e-15);
    EXPECT_NEAR(h.b2, h.b0, 1e-15);
    EXPECT_NE(h.b0, 1.0);
  }
}

TEST(EBUMeter, FullScaleSineReadsTheBS1770Reference) {
  struct Case {
    int config;
    unsigned mask;
    double lufs;
  };
  const Case cases[] = {{EBU_CH_1_0, 0x1, -3.01}, {EBU_CH_2_0, 0x3, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("config " + std::to_string(c.config));
    auto m = MakeMeter(48000.0);
    FeedAll(*m, Sine(48000, 48000.0, 997.0, 1.0, c.mask), c.config);
    EXPECT_NEAR(Lufs(m->mMomentary.mValue), c.lufs, 0.01);
  }
}

// Block grid: first block on the sample that fills the window, then every
// floor((1 - r) W) + 1 samples.
TEST(EBUMeter, BlocksCompleteOnTheirGrid) {
  struct Case {
    double rate;
    bool shortTerm;
    int first;
    int step;
  };
  // clang-format off
  const Case cases[] = {
    {48000.0, false, 19200, 4801}, {48000.0, true, 144000, 4800},
    {44100.0, false, 17640, 4411}, {44100.0, true, 132300, 4410},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shortTerm ? "short-term" : "momentary") + " at " + std::to_string(c.rate));
    auto m = MakeMeter(c.rate);
    const RMS_MS& w = c.shortTerm ? m->mShortTerm : m->mMomentary;
    const Frames f = Noise(static_cast<size_t>(c.first + 4 * c.step + 10), 0x3, 0.5);
    std::vector<int> blocks;
    for (size_t n = 0; n < f.Count(); ++n) {
      const int fullBefore = w.mFull;
      Feed(*m, f.At(n), EBU_CH_2_0);
      if (w.mBlockReady) blocks.push_back(static_cast<int>(n) + 1);
      if (static_cast<int>(n) + 1 < c.first) {
        ASSERT_EQ(w.mFull, 0) << "sample " << n + 1;
        ASSERT_EQ(w.mValue, 0.0) << "sample " << n + 1;
        ASSERT_EQ(w.mMax, 0.0) << "sample " << n + 1;
      } else if (!fullBefore) {
        EXPECT_EQ(w.mFull, 1);
      }
    }
    ASSERT_EQ(blocks.size(), 5u);
    for (size_t i = 0; i < blocks.size(); ++i)
      EXPECT_EQ(blocks[i], c.first + static_cast<int>(i) * c.step) << "block " << i;
  }
}

// Noise on one input at a time, against the same noise on input 1: each configuration's
// weights, with inputs outside it ignored by loudness and true peak alike.
TEST(EBUMeter, ChannelConfigurationsWeightAndIgnoreInputs) {
  // clang-format off
  const double weights[5][6] = {
    {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1.41, 1.41, 0, 0},
    {1, 1, 1.41, 1.41, 0, 0}, {1, 1, 1, 0, 1.41, 1.41},
  };
  // clang-format on
  const int used[5] = {1, 2, 4, 5, 6};
  const Frames ref = Noise(24000, 0x1, 0.3, 5);
  for (int config = 0; config < 5; ++config) {
    auto m1 = MakeMeter(48000.0);
    FeedAll(*m1, ref, config);
    const double refValue = m1->mMomentary.mValue;
    ASSERT_GT(refValue, 0.0);
    for (int input = 0; input < 6; ++input) {
      SCOPED_TRACE("config " + std::to_string(config) + ", input " + std::to_string(input + 1));
      Frames f;
      f.data.assign(ref.data.size(), 0.0);
      for (size_t n = 0; n < ref.Count(); ++n) f.data[n * 6 + input] = ref.data[n * 6];
      auto m = MakeMeter(48000.0);
      FeedAll(*m, f, config);
      const double ratio = m->mMomentary.mValue / refValue;
      if (weights[config][input] == 0.0)
        EXPECT_LT(Lufs(m->mMomentary.mValue), -140.0);
      else
        EXPECT_NEAR(ratio, weights[config][input], 1e-9);
      if (input < used[config]) {
        EXPECT_GT(m->mTruePeak[input].mMaxPeak, 0.2);
        EXPECT_EQ(m->mChannelPeak[input].mHold, m->mTruePeak[input].mMaxPeak);
      } else {
        EXPECT_EQ(m->mTruePeak[input].mMaxPeak, 0.0);
        EXPECT_EQ(m->mTruePeak[input].mRingPos, 0);
        EXPECT_EQ(m->mChannelPeak[input].mHold, 0.0);
        EXPECT_EQ(m->mChannelPeak[input].mBar, 0.0);
      }
    }
  }
}

TEST(EBUMeter, SurroundInputReadsOnePointFourOneTimesTheEnergy) {
  const Frames left = Noise(48000, 0x01, 0.25, 9);
  Frames surround;
  surround.data.assign(left.data.size(), 0.0);
  for (size_t n = 0; n < left.Count(); ++n) surround.data[n * 6 + 4] = left.data[n * 6];
  auto a = MakeMeter(48000.0);
  auto b = MakeMeter(48000.0);
  FeedAll(*a, left, EBU_CH_5_1);
  FeedAll(*b, surround, EBU_CH_5_1);
  EXPECT_NEAR(Lufs(b->mMomentary.mValue) - Lufs(a->mMomentary.mValue), 1.49, 0.005);
}

TEST(EBUMeter, WithoutIntegrateOnlyTheSlidingWindowsMove) {
  auto m = MakeMeter(48000.0);
  const Frames f = Noise(5 * 48000, 0x3, 0.3, 2);
  FeedAll(*m, f, EBU_CH_2_0, 0);
  EXPECT_EQ(m->mMomentary.mFull, 1);
  EXPECT_EQ(m->mShortTerm.mFull, 1);
  EXPECT_GT(m->mMomentary.mValue, 0.0);
  EXPECT_GT(m->mShortTerm.mValue, 0.0);
  EXPECT_EQ(m->mIntegrated.mCount, 0);
  EXPECT_EQ(m->mIntegrated.mWrapped, 0);
  EXPECT_EQ(m->mIntegrated.mLoudness, -141.0);
  EXPECT_EQ(m->mRange.mCount, 0);
  EXPECT_EQ(m->mRange.mRange, 0.0);

  // Integrating again: every block completed from now on is taken, and only those.
  int momentaryBlocks = 0, shortTermBlocks = 0;
  for (size_t n = 0; n < 48000; ++n) {
    Feed(*m, f.At(n), EBU_CH_2_0, 1);
    momentaryBlocks += m->mMomentary.mBlockReady;
    shortTermBlocks += m->mShortTerm.mBlockReady;
  }
  EXPECT_EQ(m->mIntegrated.mCount, momentaryBlocks);
  EXPECT_EQ(m->mRange.mCount, shortTermBlocks);
  EXPECT_GT(m->mIntegrated.mLoudness, -30.0);
}

TEST(EBUMeter, ResetForgetsEverythingButTheSetUp) {
  auto used = MakeMeter(48000.0);
  FeedAll(*used, Noise(4 * 48000, 0x3F, 0.6, 3), EBU_CH_5_1);
  used->mMomentary.mMaxDb = -12.3;  // as the editor stores its readings
  used->mShortTerm.mValueDb = -20.1;
  used->Reset();
  EXPECT_EQ(used->mMomentary.mMaxDb, -144.0);
  EXPECT_EQ(used->mMomentary.mValueDb, -144.0);
  EXPECT_EQ(used->mShortTerm.mMaxDb, -144.0);
  EXPECT_EQ(used->mShortTerm.mValueDb, -144.0);
  EXPECT_EQ(used->mMomentary.mMax, 0.0);
  EXPECT_EQ(used->mShortTerm.mMax, 0.0);
  EXPECT_EQ(used->mIntegrated.mLoudness, -141.0);
  EXPECT_EQ(MaxTruePeak(*used), 0.0);
  EXPECT_EQ(used->mMomentary.mWindowSamples, 19200);
  EXPECT_EQ(used->mShortTerm.mWindowSamples, 144000);
  EXPECT_EQ(used->mTruePeak[0].mFactor, 4);

  // After the reset it reads exactly like a new meter.
  auto fresh = MakeMeter(48000.0);
  const Frames f = Noise(4 * 48000, 0x3F, 0.4, 4);
  FeedAll(*used, f, EBU_CH_5_1);
  FeedAll(*fresh, f, EBU_CH_5_1);
  ExpectSameReadings(*used, *fresh);
}

// The end of a signal: the true-peak holds and bars take what is left in the filters as the
// silence after it would give them, the windows stay where the signal left them.
TEST(EBUMeter, DrainingTheTruePeakFiltersReachesTheHoldsAndLeavesTheWindows) {
  for (double rate : {48000.0, 96000.0, 192000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto drained = MakeMeter(rate);
    auto followed = MakeMeter(rate);
    const double click[6] = {0.5, 0.0, 0.0, 0.0, 0.0, -0.25};
    Feed(*drained, click, EBU_CH_5_1);
    Feed(*followed, click, EBU_CH_5_1);
    const double momentary = drained->mMomentary.mValue;
    drained->DrainTruePeak(EBU_CH_5_1);
    const double silence[6] = {};
    for (int n = drained->mTruePeak[0].DrainLength(); n > 0; --n) followed->Process_M1(0, 0, 0, 0, 0, 0, EBU_CH_5_1);
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(drained->mChannelPeak[c].mHold, followed->mChannelPeak[c].mHold) << "channel " << c;
      EXPECT_EQ(drained->mChannelPeak[c].mBar, followed->mChannelPeak[c].mBar) << "channel " << c;
      EXPECT_EQ(drained->mChannelPeak[c].mHold, drained->mTruePeak[c].mMaxPeak) << "channel " << c;
    }
    EXPECT_EQ(drained->mMomentary.mValue, momentary) << "the windows do not move";
    // Longer silence brings in nothing more.
    for (int n = 0; n < 100; ++n) Feed(*followed, silence, EBU_CH_5_1);
    EXPECT_EQ(drained->mChannelPeak[0].mHold, followed->mChannelPeak[0].mHold);
    EXPECT_EQ(drained->mChannelPeak[5].mHold, followed->mChannelPeak[5].mHold);
  }
  // A lone sample of 0.5 at 48 kHz: its hold reads the -6.2 dBTP the drained filter gives, not
  // the -18 dB of its own sample's first phase.
  auto lone = MakeMeter(48000.0);
  const double half[6] = {0.5, 0.5, 0.0, 0.0, 0.0, 0.0};
  Feed(*lone, half, EBU_CH_2_0);
  lone->DrainTruePeak(EBU_CH_2_0);
  EXPECT_NEAR(20.0 * std::log10(lone->mChannelPeak[0].mHold), -6.2, 0.05);
}

TEST(EBUMeter, InitAgainRebuildsForTheNewRate) {
  auto m = MakeMeter(48000.0);
  FeedAll(*m, Noise(48000, 0x3, 0.5, 6), EBU_CH_2_0);
  m->Init(44100.0);
  EXPECT_EQ(m->mMomentary.mWindowSamples, 17640);
  EXPECT_EQ(m->mShortTerm.mWindowSamples, 132300);
  auto fresh = MakeMeter(44100.0);
  const Frames f = Noise(4 * 44100, 0x3, 0.5, 8);
  FeedAll(*m, f, EBU_CH_2_0);
  FeedAll(*fresh, f, EBU_CH_2_0);
  ExpectSameReadings(*m, *fresh);
}

namespace {
bool SameBits(double a, double b) { return a == b || (a != a && b != b); }
}  // namespace

// The K-weighting of each channel configuration over runs of frames at once, as the meter runs
// it with the channels side by side, on every vector unit and level, against each channel's
// stages run frame by frame: bit for bit, through silence (the guards), huge and non-finite
// input. Each run's last outputs stand in the stages' state, and every output in the windows.
TEST(EBUMeter, KWeightingOfFramesAtOnceEqualsChannelByChannel) {
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int frames = 6000;
  std::vector<double> x(6 * frames);
  for (int n = 0; n < frames; ++n)
    for (int c = 0; c < 6; ++c) {
      double& v = x[6 * n + c];
      v = n > 2000 && n < 3000 ? 0.0 : u(gen);
      if (n == 4000 + c) v = c % 2 ? 1e300 : std::nan("");
      if (c == 0 && n >= 4000 && n < 4010) v = n % 2 ? HUGE_VAL : -HUGE_VAL;
    }
  for (const Kernels& kernels : AvailableKernels())
    for (int config = EBU_CH_1_0; config <= EBU_CH_5_1; ++config) {
      SCOPED_TRACE("configuration " + std::to_string(config) + ", " + KernelsName(kernels));
      KernelsInUse use(kernels);
      auto many = MakeMeter(48000.0), once = MakeMeter(48000.0);
      for (int at = 0, run = 0; at < frames; ++run) {
        const int n = std::min(frames - at, 1 + (run * 53) % 300);
        many->ProcessFrames(&x[6 * at], n, config, 1);
        for (int i = at; i < at + n; ++i) Feed(*once, &x[6 * i], config);
        at += n;
        for (int c = 0; c < 6; ++c)
          for (const KFilterStage* k : {&many->mKShelf[c], &many->mKHighPass[c]}) {
            const KFilterStage& one = k == &many->mKShelf[c] ? once->mKShelf[c] : once->mKHighPass[c];
            ASSERT_TRUE(SameBits(k->x1, one.x1) && SameBits(k->x2, one.x2) && SameBits(k->y1, one.y1) &&
                        SameBits(k->y2, one.y2))
                << (k == &many->mKShelf[c] ? "shelf" : "high-pass") << " of channel " << c << " after frame " << at
                << ": output " << k->y1 << ", frame by frame " << one.y1;
          }
        ASSERT_TRUE(SameBits(many->mMomentary.mSum, once->mMomentary.mSum))
            << "after frame " << at << ": " << many->mMomentary.mSum << ", frame by frame " << once->mMomentary.mSum;
      }
    }
}

namespace {
// Everything a meter holds that runs from sample to sample, beyond the readings.
void ExpectSameState(const EBUMM6& a, const EBUMM6& b) {
  ExpectSameReadings(a, b);
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    EXPECT_TRUE(SameBits(a.mTruePeak[c].mPeak, b.mTruePeak[c].mPeak));
    EXPECT_EQ(a.mTruePeak[c].mRingPos, b.mTruePeak[c].mRingPos);
    for (int i = 0; i < 48; ++i) EXPECT_TRUE(SameBits(a.mTruePeak[c].mRing[i], b.mTruePeak[c].mRing[i])) << i;
    for (const KFilterStage* k : {&a.mKShelf[c], &a.mKHighPass[c]}) {
      const KFilterStage& o = k == &a.mKShelf[c] ? b.mKShelf[c] : b.mKHighPass[c];
      EXPECT_TRUE(SameBits(k->x1, o.x1) && SameBits(k->x2, o.x2) && SameBits(k->y1, o.y1) && SameBits(k->y2, o.y2));
    }
  }
  EXPECT_EQ(a.mMomentary.mSum, b.mMomentary.mSum);
  EXPECT_EQ(a.mShortTerm.mSum, b.mShortTerm.mSum);
  EXPECT_EQ(a.mMomentary.mPos, b.mMomentary.mPos);
  EXPECT_EQ(a.mIntegrated.mSum, b.mIntegrated.mSum);
}
}  // namespace

// Frames fed many at once read, and leave the meter, exactly as fed one by one: every channel
// configuration, every vector unit and level, the integrate flag changing, runs of every length,
// a stretch of silence, levels too small to light a bar, and wild samples (huge, subnormal,
// negative zero) on every channel; in full doubles, and in floats as hosts deliver them.
TEST(EBUMeter, FramesAtOnceEqualFramesOneByOne) {
  // From 8 to 384 kHz: four phases up to 48 kHz, two up to 96 kHz, no oversampling above. At
  // 11025 Hz the momentary ring wraps where neither window has anything else to do; elsewhere a
  // short-term block falls on the wrap.
  const struct {
    double rate;
    bool floats;
  } cases[] = {{8000.0, false},   {11025.0, false},  {44100.0, false}, {48000.0, false}, {96000.0, false},
               {192000.0, false}, {384000.0, false}, {44100.0, true},  {48000.0, true}};
  for (const auto& c : cases) {
    const double rate = c.rate;
    std::vector<double> signal = programme::Make51(rate == 48000.0 ? 5.0 : rate < 12000.0 ? 4.0 : 1.5, rate, 5);
    if (c.floats)
      for (double& v : signal) v = static_cast<float>(v);
    // A stretch of silence, where the filters run on their guard alone.
    std::fill(signal.begin() + signal.size() / 3 / 6 * 6, signal.begin() + signal.size() / 2 / 6 * 6, 0.0);
    // The programme starts with levels too small to light a bar that starts at nothing.
    for (size_t i = 0; i < 6 * 64; ++i) signal[i] = 4.9e-324 * static_cast<double>(1 + i % 7);
    std::mt19937 gen(9);
    const double odd[] = {1e100, -1e30, 4.9e-324, -1e-310, -0.0};
    for (size_t n = 0; n < signal.size(); n += 4099 + gen() % 5000) signal[n] = odd[gen() % 5];
    const size_t frames = signal.size() / 6;
    for (const Kernels& kernels : AvailableKernels())
      for (int config = EBU_CH_1_0; config <= EBU_CH_5_1; ++config) {
        SCOPED_TRACE("rate " + std::to_string(rate) + (c.floats ? " in floats" : "") + ", configuration " +
                     std::to_string(config) + ", " + KernelsName(kernels));
        KernelsInUse use(kernels);
        auto once = MakeMeter(rate), many = MakeMeter(rate);
        size_t at = 0;
        int run = 0;
        while (at < frames) {
          // Runs from 1 to 700 frames, some of them fed one by one to both.
          const size_t n = std::min(frames - at, static_cast<size_t>(1 + (run * 97) % 700));
          const int integrate = (run / 3) % 2 ? 0 : 1;
          const double* f = &signal[at * 6];
          if (run % 5 == 4) {
            for (size_t i = 0; i < n; ++i) Feed(*many, f + 6 * i, config, integrate);
          } else {
            many->ProcessFrames(f, static_cast<int>(n), config, integrate);
          }
          for (size_t i = 0; i < n; ++i) Feed(*once, f + 6 * i, config, integrate);
          at += n;
          ++run;
          ExpectSameState(*many, *once);
          if (::testing::Test::HasFailure()) FAIL() << "after frame " << at;
        }
        EXPECT_GT(many->mIntegrated.mCount, 3);
      }
  }
}

// An infinity or a NaN on any one channel (the LFE's included, whose weight of 0 still turns
// an infinity into a NaN) reaches the windows and the holds at once exactly as one by one, on
// every vector unit and level, inside whole groups of eight frames and in runs that end anywhere.
TEST(EBUMeter, NonFiniteSampleOnOneChannelReadsAsOneByOne) {
  const std::vector<double> clean = programme::Make51(0.15, 48000.0);
  const size_t frames = clean.size() / 6;
  auto expectSame = [](const EBUMM6& a, const EBUMM6& b) {
    for (const RMS_MS* w : {&a.mMomentary, &a.mShortTerm}) {
      const RMS_MS& o = w == &a.mMomentary ? b.mMomentary : b.mShortTerm;
      EXPECT_TRUE(SameBits(w->mSum, o.mSum)) << w->mSum << " against " << o.mSum;
      EXPECT_TRUE(SameBits(w->mValue, o.mValue)) << w->mValue << " against " << o.mValue;
      EXPECT_TRUE(SameBits(w->mMax, o.mMax)) << w->mMax << " against " << o.mMax;
    }
    for (int c = 0; c < 6; ++c) {
      EXPECT_TRUE(SameBits(a.mChannelPeak[c].mHold, b.mChannelPeak[c].mHold)) << "channel " << c;
      EXPECT_TRUE(SameBits(a.mChannelPeak[c].mBar, b.mChannelPeak[c].mBar)) << "channel " << c;
    }
  };
  for (const Kernels& kernels : AvailableKernels())
    for (int config = EBU_CH_1_0; config <= EBU_CH_5_1; ++config)
      for (int channel = 0; channel < ebu::kChannelsUsed[config]; ++channel)
        for (const double bad : {HUGE_VAL, std::nan("")}) {
          SCOPED_TRACE(KernelsName(kernels) + ", configuration " + std::to_string(config) + ", channel " +
                       std::to_string(channel) + ", " + std::to_string(bad));
          KernelsInUse use(kernels);
          std::vector<double> signal = clean;
          signal[6 * 3001 + channel] = bad;
          auto once = MakeMeter(48000.0), many = MakeMeter(48000.0);
          size_t at = 0;
          for (int run = 0; at < frames; ++run) {
            // The sample falls inside a run of whole groups of eight; later runs end anywhere.
            const size_t n = std::min(frames - at, static_cast<size_t>(run == 0   ? 3000
                                                                       : run == 1 ? 128
                                                                                  : 1 + (run * 37) % 300));
            many->ProcessFrames(&signal[6 * at], static_cast<int>(n), config, 1);
            for (size_t i = 0; i < n; ++i) Feed(*once, &signal[6 * (at + i)], config, 1);
            at += n;
            expectSame(*many, *once);
            if (::testing::Test::HasFailure()) FAIL() << "after frame " << at;
          }
          EXPECT_TRUE(std::isnan(many->mMomentary.mSum));
        }
}

// The whole meter reads the same on every vector unit and level, to the last bit.
TEST(EBUMeter, EveryVectorUnitReadsTheSame) {
  const std::vector<double> signal = programme::Make51(12.0, 48000.0);
  Frames f;
  f.data = signal;
  std::unique_ptr<EBUMM6> first;
  for (const Kernels& kernels : AvailableKernels()) {
    SCOPED_TRACE(KernelsName(kernels));
    KernelsInUse use(kernels);
    auto m = MakeMeter(48000.0);
    FeedAll(*m, f, EBU_CH_5_1);
    if (first)
      ExpectSameReadings(*m, *first);
    else
      first = std::move(m);
  }
}

// Maxima follow the sliding window on every sample: a burst as long as the window reads the same maximum
// wherever it falls on the 100 ms block grid, while the block values alone would not.
TEST(EBUMeter, MaximaDoNotDependOnTheBlockGrid) {
  struct Case {
    const char* name;
    bool shortTerm;
    size_t burst;
    double gridSpread;
  };
  const Case cases[] = {{"momentary", false, 19200, 0.3}, {"short-term", true, 144000, 0.03}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double lowest = 1e9, highest = -1e9, lowestBlock = 1e9, highestBlock = -1e9;
    for (size_t offset = 0; offset < 4800; offset += 960) {
      auto m = MakeMeter(48000.0);
      const RMS_MS& w = c.shortTerm ? m->mShortTerm : m->mMomentary;
      const size_t start = 150000 + offset;
      const Frames tone = Sine(start + c.burst + 20000, 48000.0, 1000.0, 0.1, 0x3);
      double blockMax = 0.0;
      for (size_t n = 0; n < tone.Count(); ++n) {
        const double* x = tone.At(n);
        const double on = (n >= start && n < start + c.burst) ? 1.0 : 0.0;
        m->Process_M1(on * x[0], on * x[1], 0, 0, 0, 0, EBU_CH_2_0);
        m->Process1(on * x[0], on * x[1], 0, 0, 0, 0, EBU_CH_2_0, 1);
        if (w.mBlockReady) blockMax = std::max(blockMax, w.mValue.load());
        ASSERT_GE(w.mMax, w.mValue) << "sample " << n;
      }
      lowest = std::min(lowest, Lufs(w.mMax));
      highest = std::max(highest, Lufs(w.mMax));
      lowestBlock = std::min(lowestBlock, Lufs(blockMax));
      highestBlock = std::max(highestBlock, Lufs(blockMax));
    }
    EXPECT_LT(highest - lowest, 0.01) << "maximum moves with the burst's position";
    EXPECT_GT(highestBlock - lowestBlock, c.gridSpread) << "the block values alone should show the grid";
  }
}

// The maximum against a direct search over every window position.
TEST(EBUMeter, MomentaryMaximumIsTheLargestWindowMeanSquare) {
  auto m = MakeMeter(48000.0);
  Frames f = Noise(60000, 0x3, 0.5, 11);
  for (size_t n = 0; n < f.Count(); ++n)  // a swelling, then fading level
  {
    const double env = std::sin(M_PI * n / f.Count());
    f.data[n * 6] *= env * env;
    f.data[n * 6 + 1] *= env;
  }
  KFilterStage shelf[2], hp[2];
  for (int c = 0; c < 2; ++c) {
    shelf[c] = m->mKShelf[c];
    hp[c] = m->mKHighPass[c];
  }
  std::vector<long double> prefix(f.Count() + 1, 0.0L);
  for (size_t n = 0; n < f.Count(); ++n) {
    long double s = 0.0L;
    for (int c = 0; c < 2; ++c) {
      const double y = hp[c].Process(shelf[c].Process(f.At(n)[c]));
      s += static_cast<long double>(y) * y;
    }
    prefix[n + 1] = prefix[n] + s;
  }
  const size_t W = 19200;
  long double best = 0.0L;
  for (size_t end = W; end <= f.Count(); ++end) best = std::max(best, (prefix[end] - prefix[end - W]) / W);
  FeedAll(*m, f, EBU_CH_2_0);
  EXPECT_NEAR(m->mMomentary.mMax / static_cast<double>(best), 1.0, 1e-9);
}

class EBUTestSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestDataPresent())
      REFERENCE_DATA_MISSING() << "EBU loudness test signals not found in " << VEXLORA_EBU_TESTDATA;
  }

  // Plays a stereo file through a new meter in "2.0".
  std::unique_ptr<EBUMM6> Play(const std::string& name, std::vector<double>* momentaryBlocks = nullptr) {
    Frames f;
    int channels = 0, rate = 0;
    EXPECT_TRUE(ReadWav(TestDataPath(name), f, channels, rate)) << name;
    EXPECT_EQ(channels, 2) << name;
    auto m = MakeMeter(rate);
    for (size_t n = 0; n < f.Count(); ++n) {
      Feed(*m, f.At(n), EBU_CH_2_0);
      if (momentaryBlocks && m->mMomentary.mBlockReady) momentaryBlocks->push_back(Lufs(m->mMomentary.mValue));
    }
    return m;
  }
};

TEST_F(EBUTestSignals, SteadyTonesReadTheirLevel) {
  struct Case {
    const char* file;
    double lufs;
  };
  const Case cases[] = {{"seq-3341-1-16bit.wav", -23.0}, {"seq-3341-2-16bit.wav", -33.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto m = Play(c.file);
    EXPECT_NEAR(Lufs(m->mMomentary.mValue), c.lufs, 0.1);
    EXPECT_NEAR(Lufs(m->mShortTerm.mValue), c.lufs, 0.1);
    EXPECT_NEAR(m->mIntegrated.mLoudness, c.lufs, 0.1);
  }
}

TEST_F(EBUTestSignals, MaximumTruePeak) {
  struct Case {
    const char* file;
    double dbtp;
  };
  // clang-format off
  const Case cases[] = {
    {"seq-3341-15-24bit.wav", -6.0}, {"seq-3341-16-24bit.wav", -6.0}, {"seq-3341-17-24bit.wav", -6.0},
    {"seq-3341-18-24bit.wav", -6.0}, {"seq-3341-19-24bit.wav", 3.0},  {"seq-3341-20-24bit.wav", 0.0},
    {"seq-3341-21-24bit.wav", 0.0},  {"seq-3341-22-24bit.wav", 0.0},  {"seq-3341-23-24bit.wav", 0.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto m = Play(c.file);
    const double tp = Db(MaxTruePeak(*m));
    EXPECT_LE(tp, c.dbtp + 0.2);
    EXPECT_GE(tp, c.dbtp - 0.4);
  }
}

// Bursts at 20 ms steps against the 100 ms block grid: every file's maximum momentary
// loudness reads -23.
TEST_F(EBUTestSignals, MaximumMomentaryOfShiftedBursts) {
  for (int i = 1; i <= 20; ++i) {
    const std::string file = "seq-3341-13-" + std::to_string(i) + "-24bit.wav";
    SCOPED_TRACE(file);
    auto m = Play(file);
    EXPECT_NEAR(Lufs(m->mMomentary.mMax), -23.0, 0.1);
  }
}

TEST_F(EBUTestSignals, MaximumShortTermOfShiftedBursts) {
  for (int i = 1; i <= 20; ++i) {
    const std::string file = "seq-3341-10-" + std::to_string(i) + "-24bit.wav";
    SCOPED_TRACE(file);
    auto m = Play(file);
    EXPECT_NEAR(Lufs(m->mShortTerm.mMax), -23.0, 0.1);
  }
}

TEST_F(EBUTestSignals, MomentaryOfAlternatingToneStaysAtItsLevel) {
  std::vector<double> blocks;
  auto m = Play("seq-3341-12-24bit.wav", &blocks);
  ASSERT_GT(blocks.size(), 50u);
  for (size_t i = 6; i < blocks.size(); ++i)  // from about 1 s on
    EXPECT_NEAR(blocks[i], -23.0, 0.1) << "momentary block " << i;
}
