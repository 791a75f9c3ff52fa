// RMS meter: channel sets and weights, modes, window timing, holds, crest factor,
// integrated level and reset; and the meter behind the weighting filters on real material.
#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LoudnessMath.h"
#include "RMSMM6.h"
#include "ReferenceData.h"
#include "W_Filter.h"
#include "vector_units.h"

namespace {
const double kPi = 3.14159265358979323846;

// Created as the plug-in creates it: value-initialised, Init, window, mode, offsets.
std::unique_ptr<RMSMM6> MakeMeter(double rate, double windowMs = 10.0, int mode = RMS_MODE_SUM) {
  std::unique_ptr<RMSMM6> m(new RMSMM6());
  m->Init(10.0, 10000.0, rate);
  m->SetWindow(windowMs);
  m->mMeterMode = mode;
  m->mLevelOffsetDb = mode == RMS_MODE_AVG3 ? 3.0 : 0.0;
  m->mPeakOffsetDb = 0.0;
  return m;
}

// One sample the way the audio path feeds the meter while the transport runs.
void Feed(RMSMM6& m, const double* x, int set, int kind = 0) {
  m.Process_M(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, set);
  m.Process_Peak(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, set);
  m.Process_Loudness(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, set, kind);
}

// A full-scale 1 kHz sine on the inputs in the mask, for the given time.
void FeedSine(RMSMM6& m, unsigned mask, double seconds, int set, int kind = 0, double amplitude = 1.0) {
  const long n = static_cast<long>(seconds * m.mSampleRate);
  for (long i = 0; i < n; ++i) {
    const double v = amplitude * std::sin(2.0 * kPi * 1000.0 * i / m.mSampleRate);
    double x[6];
    for (int c = 0; c < 6; ++c) x[c] = (mask >> c) & 1u ? v : 0.0;
    Feed(m, x, set, kind);
  }
}

// A level readout: 20 log10(sqrt(ms)) rounded to a tenth, plus the level offset.
double ReadingDb(double meanSquare, double offsetDb) {
  return RoundToTenth(AmplitudeToDb(std::sqrt(meanSquare))) + offsetDb;
}

bool Untouched(const RMSMM6& m, int c) {
  return m.mChannelPeak[c].mHold == 0.0 && m.mChannelPeak[c].mBar == 0.0 && m.mTruePeak[c].mMaxPeak == 0.0 &&
         m.mTruePeak[c].mRingPos == 0;
}

const char* const kSetNames[] = {"Stereo", "Left", "Right", "4 Ch.", "6 Ch."};

std::string TestData(const std::string& name) { return std::string(VEXLORA_EBU_TESTDATA) + "/" + name; }

// Reads a WAV file into one vector per channel; empty when it cannot be opened.
std::vector<std::vector<double>> ReadWav(const std::string& path, double* rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<double> interleaved(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_double(f, interleaved.data(), info.frames);
  sf_close(f);
  std::vector<std::vector<double>> ch(info.channels, std::vector<double>(info.frames));
  for (sf_count_t n = 0; n < info.frames; ++n)
    for (int c = 0; c < info.channels; ++c) ch[c][n] = interleaved[n * info.channels + c];
  *rate = info.samplerate;
  return ch;
}
}  // namespace

// ---------------------------------------------------------------------------
// Levels, modes, channel sets and weights

TEST(RMSMeter, SineLevelsInEachMode) {
  // A full-scale sine has a mean square of 0.5: -3.0 dB on one channel, 0.0 dB as the
  // sum of two, -3.0 dB as their average, and 0.0 dB again in "AVG+3".
  struct Case {
    int set;
    unsigned mask;
    int mode;
    double expectedDb;
  };
  // clang-format off
  const Case cases[] = {
    {RMS_CH_LEFT, 0x1, RMS_MODE_SUM, -3.0},
    {RMS_CH_RIGHT, 0x2, RMS_MODE_SUM, -3.0},
    {RMS_CH_STEREO, 0x3, RMS_MODE_SUM, 0.0},
    {RMS_CH_STEREO, 0x3, RMS_MODE_AVG, -3.0},
    {RMS_CH_STEREO, 0x3, RMS_MODE_AVG3, 0.0},
    {RMS_CH_LEFT, 0x1, RMS_MODE_AVG3, 0.0},
    {RMS_CH_4, 0xF, RMS_MODE_SUM, 3.0},
    {RMS_CH_6, 0x3F, RMS_MODE_SUM, 4.8},
    {RMS_CH_6, 0x3F, RMS_MODE_AVG, -3.0},
    {RMS_CH_6, 0x01, RMS_MODE_AVG, -10.8},  // one input of six averaged
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kSetNames[c.set]) + ", mode " + std::to_string(c.mode));
    auto m = MakeMeter(48000.0, 300.0, c.mode);
    FeedSine(*m, c.mask, 0.5, c.set);
    EXPECT_EQ(ReadingDb(m->mMomentaryMS, m->mLevelOffsetDb), c.expectedDb) << "ML";
    EXPECT_EQ(ReadingDb(m->mMomentaryMaxMS, m->mLevelOffsetDb), c.expectedDb) << "ML Max";
    EXPECT_EQ(ReadingDb(m->mLongTermMS, m->mLevelOffsetDb), c.expectedDb) << "IL";
  }
}

TEST(RMSMeter, ChannelSetsMeterOnlyTheirInputs) {
  // A sine on one input at a time: it counts, and its hold record and detector move,
  // exactly when the input is in the set.
  const unsigned inSet[] = {0x03, 0x01, 0x02, 0x0F, 0x3F};
  for (int set = RMS_CH_STEREO; set <= RMS_CH_6; ++set)
    for (int input = 0; input < 6; ++input) {
      SCOPED_TRACE(std::string(kSetNames[set]) + ", signal on input " + std::to_string(input + 1));
      auto m = MakeMeter(48000.0);
      FeedSine(*m, 1u << input, 0.05, set);
      const bool counted = (inSet[set] >> input) & 1u;
      EXPECT_NEAR(m->mMomentaryMS, counted ? 0.5 : 0.0, 1e-9);
      EXPECT_EQ(m->mPeakMax > 0.99, counted);
      for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Untouched(*m, c), !(counted && c == input)) << "record and detector of input " << c + 1;
    }
  // A set value beyond "6 Ch." meters nothing.
  auto m = MakeMeter(48000.0);
  FeedSine(*m, 0x3F, 0.05, 5);
  EXPECT_EQ(m->mMomentaryMS, 0.0);
  EXPECT_EQ(m->mPeakMax, 0.0);
  for (int c = 0; c < 6; ++c) EXPECT_TRUE(Untouched(*m, c));
}

TEST(RMSMeter, ChannelWeightsPerKind) {
  // Mean square of a full-scale sine on one input, relative to the same sine on input 1.
  struct Case {
    int kind;
    int set;
    int input;
    double weight;
  };
  // clang-format off
  const Case cases[] = {
    {0, RMS_CH_6, 3, 1.0},  {0, RMS_CH_6, 4, 1.0},  {0, RMS_CH_6, 5, 1.0},
    {1, RMS_CH_6, 2, 1.0},  {1, RMS_CH_6, 3, 0.0},  {1, RMS_CH_6, 4, 1.41}, {1, RMS_CH_6, 5, 1.41},
    {1, RMS_CH_4, 3, 1.0},  {1, RMS_CH_4, 2, 1.0},  {1, RMS_CH_STEREO, 1, 1.0},
    {2, RMS_CH_6, 2, 1.0},  {2, RMS_CH_6, 3, 0.5},  {2, RMS_CH_6, 4, 0.5},  {2, RMS_CH_6, 5, 1.0},
    {2, RMS_CH_4, 3, 0.5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + kSetNames[c.set] + ", input " + std::to_string(c.input + 1));
    for (int mode : {RMS_MODE_SUM, RMS_MODE_AVG}) {
      auto m = MakeMeter(48000.0, 100.0, mode);
      FeedSine(*m, 1u << c.input, 0.2, c.set, c.kind);
      // The average divides by the inputs in the set, whatever their weights.
      const int n = c.set == RMS_CH_6 ? 6 : c.set == RMS_CH_4 ? 4 : 2;
      const double expected = 0.5 * c.weight / (mode == RMS_MODE_AVG ? n : 1);
      EXPECT_NEAR(m->mMomentaryMS, expected, 1e-9) << "mode " << mode;
    }
  }
}

// ---------------------------------------------------------------------------
// Window

TEST(RMSMeter, WindowFillsThenGivesValuesAtItsUpdateSteps) {
  struct Case {
    double windowMs;
    int step;
  };
  // At 48 kHz; for 600 ms and longer (1 - r) W computes just under 4800.
  const Case cases[] = {{10, 121}, {300, 3601}, {400, 4801}, {600, 4800}, {1000, 4800}, {3000, 4800}, {10000, 4801}};
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.windowMs) + " ms");
    auto m = MakeMeter(48000.0, c.windowMs);
    const int W = m->mWindowSamples;
    ASSERT_EQ(W, static_cast<int>(c.windowMs * 48.0));

    // While filling, "ML" is the partial sum over the whole window length.
    for (int i = 1; i < W; ++i) {
      ASSERT_EQ(m->Process_Loudness(1, 0, 0, 0, 0, 0, 1.0, RMS_CH_LEFT, 0), 0) << "sample " << i;
      ASSERT_DOUBLE_EQ(m->mMomentaryMS, static_cast<double>(i) / W) << "sample " << i;
    }
    EXPECT_EQ(m->Process_Loudness(1, 0, 0, 0, 0, 0, 1.0, RMS_CH_LEFT, 0), 1) << "the sample that fills the window";
    EXPECT_DOUBLE_EQ(m->mMomentaryMS, 1.0);

    // Then a value every step, on a signal that changes level.
    std::vector<long> at;
    const long run = 6L * c.step + 1;
    for (long i = 1; i <= run; ++i)
      if (m->Process_Loudness(i < run / 2 ? 1.0 : 0.5, 0, 0, 0, 0, 0, 1.0, RMS_CH_LEFT, 0)) at.push_back(i);
    ASSERT_EQ(at.size(), 6u);
    for (size_t k = 0; k < at.size(); ++k) EXPECT_EQ(at[k], static_cast<long>((k + 1) * c.step)) << "value " << k + 1;
  }
}

TEST(RMSMeter, SlidingWindowForgetsWhatLeftIt) {
  auto m = MakeMeter(48000.0, 100.0);
  FeedSine(*m, 0x1, 0.5, RMS_CH_LEFT);
  EXPECT_NEAR(m->mMomentaryMS, 0.5, 1e-9);
  FeedSine(*m, 0x1, 0.15, RMS_CH_LEFT, 0, 0.1);  // 20 dB down, longer than the window
  EXPECT_NEAR(m->mMomentaryMS, 0.005, 1e-9);
  EXPECT_NEAR(m->mMomentaryMaxMS, 0.5, 1e-9) << "ML Max keeps the loud part";
  EXPECT_NEAR(m->mLongTermMS, (0.5 * 0.5 + 0.005 * 0.15) / 0.65, 1e-6) << "IL covers everything since the reset";
  // Silence brings the window sum to 0, not below.
  for (int i = 0; i < 4800 * 2; ++i) m->Process_Loudness(0, 0, 0, 0, 0, 0, 1.0, RMS_CH_LEFT, 0);
  // (What remains is the running sum's rounding, some 1e-14.)
  EXPECT_GE(m->mMomentaryMS, 0.0);
  EXPECT_LT(m->mMomentaryMS, 1e-12);
}

TEST(RMSMeter, LongestWindowTakesTenSecondsOfSamples) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto longest = MakeMeter(rate, 10000.0);
    EXPECT_EQ(longest->mWindowSamples, static_cast<int>(10000.0 * 0.001 * rate));
    FeedSine(*longest, 0x1, 12.0, RMS_CH_LEFT);
    EXPECT_NEAR(longest->mMomentaryMS, 0.5, 1e-6);
  }
}

// A window within the meter's range is taken and the meter reset; the window it has, one outside
// the range and one that is not a number change nothing.
TEST(RMSMeter, SetWindowTakesAWindowWithinItsRangeAndResets) {
  struct Case {
    double windowMs;
    bool taken;
  };
  const Case cases[] = {{10.0, false},    {10000.0, true}, {123.4, true},         {9.99, false},
                        {10000.5, false}, {-400.0, false}, {std::nan(""), false}, {INFINITY, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.windowMs) + " ms");
    auto m = MakeMeter(48000.0);  // 10 ms
    FeedSine(*m, 0x1, 0.1, RMS_CH_LEFT);
    EXPECT_EQ(m->SetWindow(c.windowMs), c.taken);
    EXPECT_EQ(m->mWindowMs, c.taken ? c.windowMs : 10.0);
    EXPECT_EQ(m->mWindowSamples, c.taken ? static_cast<int>(c.windowMs * 0.001 * 48000.0) : 480);
    EXPECT_EQ(m->mLongTermCount, c.taken ? 0 : 4800) << "reset when taken, else left running";
  }
}

// A window within the range whose sums would not be exact is refused, and the meter runs on as
// it was: it keeps no samples for them to leave the window by. The range is one the plug-in never
// gives it, past 10 s and below a sample at 8 kHz, where its shortest window is taken as one sample.
TEST(RMSMeter, SetWindowRefusesAWindowWithoutExactSums) {
  struct Case {
    double windowMs;
    bool taken;
  };
  const Case cases[] = {
      {12800.0, true},   // 127 runs of 801 samples
      {13000.0, false},  // 129 runs or more: more than a window keeps
      {20000.0, false},  // 199 or more
      {0.25, true},      // one or two samples
      {0.1, false},      // none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.windowMs) + " ms");
    std::unique_ptr<RMSMM6> m(new RMSMM6());
    m->Init(0.05, 20000.0, 8000.0);
    EXPECT_EQ(m->mWindowSamples, 1);
    FeedSine(*m, 0x1, 0.1, RMS_CH_LEFT);
    EXPECT_EQ(m->SetWindow(c.windowMs), c.taken);
    EXPECT_EQ(m->mWindowMs, c.taken ? c.windowMs : 0.05);
    EXPECT_EQ(m->mLongTermCount, c.taken ? 0 : 800) << "reset when taken, else left running";
    EXPECT_TRUE(m->mRuns.Exact());
  }
}

// Every window the plug-in's parameter can set, from 10 ms to 10 s, has exact sums at every rate
// from 8 to 384 kHz, so the meter takes each one: every whole millisecond and fractions about the
// ends and 400 ms, where the overlap changes, at the usual rates and the ends of the range; and
// the window's ends and 400 ms at rates across the range.
TEST(RMSMeter, EveryWindowFrom10msTo10sHasExactSumsAtEveryRate) {
  std::vector<double> windows;
  for (int ms = 11; ms <= 10000; ++ms) windows.push_back(ms);
  for (double ms : {10.0, std::nextafter(10.0, 11.0), 399.9, std::nextafter(400.0, 0.0), 400.0, 400.1, 4321.5,
                    std::nextafter(10000.0, 0.0), 10000.0})
    windows.push_back(ms);
  const std::vector<double> ends = {std::nextafter(10.0, 11.0), 10.5, 399.99, 400.0, 9999.5, 10000.0};
  std::vector<double> rates = {8000.0,  8001.0,  11025.0, 16000.0,  22050.0,  24000.0,  32000.0,  44100.0, 48000.0,
                               64000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 383999.0, 384000.0};
  const size_t usual = rates.size();
  for (double rate = 8000.0; rate <= 384000.0; rate += 997.0) rates.push_back(rate);
  for (size_t r = 0; r < rates.size(); ++r) {
    SCOPED_TRACE("rate " + std::to_string(rates[r]));
    auto m = MakeMeter(rates[r], 600.0);
    for (double w : r < usual ? windows : ends) {
      const bool taken = m->SetWindow(w);
      ASSERT_EQ(m->mWindowMs, w) << "window " << w << " ms" << (taken ? "" : " refused");
      ASSERT_TRUE(m->mRuns.Exact()) << "window " << w << " ms";
    }
  }
}

// ---------------------------------------------------------------------------
// Peaks and holds

TEST(RMSMeter, HoldKeepsTheLargestAndTheBarFalls40dBPerSecond) {
  const double rate = 48000.0;
  auto m = MakeMeter(rate);
  const double zero[6] = {0, 0, 0, 0, 0, 0};
  const double hit[6] = {-1.0, 0.25, 0, 0, 0, 0};
  m->Process_M(hit[0], hit[1], hit[2], hit[3], hit[4], hit[5], 1.0, RMS_CH_STEREO);
  EXPECT_EQ(m->mChannelPeak[0].mHold, 1.0) << "sample peak is |x|";
  EXPECT_EQ(m->mChannelPeak[1].mBar, 0.25);
  for (int i = 0; i < 24000; ++i)
    m->Process_M(zero[0], zero[1], zero[2], zero[3], zero[4], zero[5], 1.0, RMS_CH_STEREO);
  EXPECT_EQ(m->mChannelPeak[0].mHold, 1.0);
  EXPECT_NEAR(m->mChannelPeak[0].mBar, 0.1, 1e-9) << "-20 dB after half a second";
  for (int i = 0; i < 24000; ++i)
    m->Process_M(zero[0], zero[1], zero[2], zero[3], zero[4], zero[5], 1.0, RMS_CH_STEREO);
  EXPECT_NEAR(m->mChannelPeak[0].mBar, 0.01, 1e-10) << "-40 dB after a second";
  EXPECT_NEAR(m->mChannelPeak[1].mBar, 0.0025, 1e-11);

  // A level equal to the bar is no rise: the bar releases.
  const double bar = m->mChannelPeak[0].mBar;
  m->Process_M(bar, 0, 0, 0, 0, 0, 1.0, RMS_CH_LEFT);
  EXPECT_LT(m->mChannelPeak[0].mBar, bar);
}

TEST(RMSMeter, PeakMaxAndTruePeakOfTheSet) {
  // A sine at a quarter of the rate, 45 degrees off the sample grid, samples at
  // +-0.7071 but peaks at 1.0 between them: "Peak Max" -3 dB, "TP Max" about 0 dB.
  auto m = MakeMeter(48000.0);
  for (int i = 0; i < 4800; ++i) {
    const double v = std::sin(kPi / 2.0 * i + kPi / 4.0);
    m->Process_Peak(v, 0.5 * v, 0, 0, 0, 0, 1.0, RMS_CH_STEREO);
  }
  EXPECT_NEAR(m->mPeakMax, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(20.0 * std::log10(m->mTruePeak[0].mMaxPeak), 0.0, 0.2);
  EXPECT_NEAR(m->mTruePeak[1].mMaxPeak, 0.5 * m->mTruePeak[0].mMaxPeak, 1e-12);

  // With the true peak off only the sample peak moves.
  auto off = MakeMeter(48000.0);
  off->Process_Peak(0.9, -0.95, 0, 0, 0, 0, 0.0, RMS_CH_STEREO);
  EXPECT_EQ(off->mPeakMax, 0.95);
  EXPECT_EQ(off->mTruePeak[0].mMaxPeak, 0.0);
  EXPECT_EQ(off->mTruePeak[1].mRingPos, 0);
}

TEST(RMSMeter, TruePeakOfTheEbuTestSignals) {
  double probeRate = 0.0;
  if (ReadWav(TestData("seq-3341-19-24bit.wav"), &probeRate).empty())
    REFERENCE_DATA_MISSING() << "EBU test signals not found in " << VEXLORA_EBU_TESTDATA;
  struct Case {
    const char* file;
    double dBTP;
  };
  const Case cases[] = {
      {"seq-3341-15-24bit.wav", -6.0}, {"seq-3341-16-24bit.wav", -6.0}, {"seq-3341-17-24bit.wav", -6.0},
      {"seq-3341-18-24bit.wav", -6.0}, {"seq-3341-19-24bit.wav", 3.0},  {"seq-3341-20-24bit.wav", 0.0},
      {"seq-3341-21-24bit.wav", 0.0},  {"seq-3341-22-24bit.wav", 0.0},  {"seq-3341-23-24bit.wav", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    double rate = 0.0;
    const auto ch = ReadWav(TestData(c.file), &rate);
    ASSERT_EQ(ch.size(), 2u);
    auto m = MakeMeter(rate);
    double samplePeak = 0.0;
    for (size_t n = 0; n < ch[0].size(); ++n) {
      m->Process_Peak(ch[0][n], ch[1][n], 0, 0, 0, 0, 1.0, RMS_CH_STEREO);
      samplePeak = std::max({samplePeak, std::fabs(ch[0][n]), std::fabs(ch[1][n])});
    }
    const double tp = std::max(m->mTruePeak[0].mMaxPeak.load(), m->mTruePeak[1].mMaxPeak.load());
    const double db = 20.0 * std::log10(tp);
    EXPECT_GE(db, c.dBTP - 0.4);
    EXPECT_LE(db, c.dBTP + 0.2);
    EXPECT_EQ(m->mPeakMax, samplePeak);
  }
}

// ---------------------------------------------------------------------------
// Crest factor and integrated level

TEST(RMSMeter, CrestFactorOfASineAndOfSilence) {
  struct Case {
    int mode;
    double seconds;
    double crest;
    double il;
    double pk;
  };
  // clang-format off
  const Case cases[] = {
    {RMS_MODE_SUM, 1.0, 3.0, -3.0, 0.0},   // PK 0.0 over IL -3.0
    {RMS_MODE_AVG3, 1.0, 0.0, 0.0, 0.0},   // the offset lifts IL, not PK
    {RMS_MODE_AVG, 1.0, 3.0, -3.0, 0.0},
    {RMS_MODE_SUM, 0.0, -144.0, -144.0, -144.0},  // silence: IL at the floor
    {RMS_MODE_AVG3, 0.0, 0.0, -141.0, -144.0},    // IL -141, PK -144: not positive
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.seconds > 0 ? ", sine" : ", silence"));
    auto m = MakeMeter(48000.0, 10.0, c.mode);
    const double zero[6] = {0, 0, 0, 0, 0, 0};
    if (c.seconds > 0)
      FeedSine(*m, 0x1, c.seconds, RMS_CH_LEFT);
    else
      for (int i = 0; i < 4800; ++i) Feed(*m, zero, RMS_CH_LEFT);
    EXPECT_EQ(m->GetCrestVal_db(), c.crest);
    EXPECT_EQ(m->mLongTermDb, c.il) << "IL copy refreshed by the crest";
    if (c.il > -144.0)
      EXPECT_EQ(m->mPeakMaxDb, c.pk) << "peak copy refreshed by the crest";
    else
      EXPECT_EQ(m->mPeakMaxDb, -144.0) << "left as reset";
  }
}

TEST(RMSMeter, IntegratedLevelCoversEverythingSinceTheReset) {
  auto m = MakeMeter(48000.0, 400.0);
  FeedSine(*m, 0x1, 2.0, RMS_CH_LEFT);
  const double zero[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 96000; ++i) Feed(*m, zero, RMS_CH_LEFT);
  EXPECT_NEAR(m->mLongTermMS, 0.25, 1e-9) << "two seconds of sine, two of silence";
  EXPECT_EQ(m->mLongTermCount, 192000);
  EXPECT_EQ(m->GetCrestVal_db(), 6.0);  // PK 0.0 over IL -6.0
}

TEST(RMSMeter, LongTermCountGoesPast32Bits) {
  // After 2^31 - 1 samples (12.4 hours at 48 kHz) the count and IL carry on.
  auto m = MakeMeter(48000.0);
  const int64_t start = 2147483647LL - 10;
  m->mLongTermCount = start;
  m->mLongTermSum = 0.5 * static_cast<double>(start);
  const double s = std::sqrt(0.5);
  for (int i = 0; i < 1000; ++i) m->Process_Loudness(s, 0, 0, 0, 0, 0, 1.0, RMS_CH_LEFT, 0);
  EXPECT_EQ(m->mLongTermCount, start + 1000);
  EXPECT_GT(m->mLongTermCount, 2147483647LL);
  EXPECT_NEAR(m->mLongTermMS, 0.5, 1e-12);
  EXPECT_EQ(m->GetCrestVal_db(), 0.0);  // IL -3.0, PK -144 (no peak fed): not positive
  EXPECT_EQ(m->mLongTermDb, -3.0);
}

// ---------------------------------------------------------------------------
// Reset and re-initialisation

TEST(RMSMeter, ResetClearsRunningValuesAndKeepsTheSetUp) {
  auto m = MakeMeter(96000.0, 600.0, RMS_MODE_AVG3);
  FeedSine(*m, 0x3F, 1.0, RMS_CH_6);
  m->mMomentaryDb = -1.5;  // as the editor stores its readings
  m->mMomentaryMaxDb = -1.0;
  m->GetCrestVal_db();
  ASSERT_GT(m->mMomentaryMS, 0.0);

  m->Reset();
  EXPECT_EQ(m->mMomentaryMS, 0.0);
  EXPECT_EQ(m->mMomentaryMaxMS, 0.0);
  EXPECT_EQ(m->mLongTermMS, 0.0);
  EXPECT_EQ(m->mLongTermCount, 0);
  EXPECT_EQ(m->mLongTermSum, 0.0);
  EXPECT_EQ(m->mPeakMax, 0.0);
  EXPECT_EQ(m->mMomentaryDb, -144.0);
  EXPECT_EQ(m->mMomentaryMaxDb, -144.0);
  EXPECT_EQ(m->mLongTermDb, -144.0);
  EXPECT_EQ(m->mPeakMaxDb, -144.0);
  for (int c = 0; c < 6; ++c) {
    EXPECT_TRUE(Untouched(*m, c)) << "input " << c + 1;
    EXPECT_EQ(m->mTruePeak[c].mPeak, 0.0);
  }
  EXPECT_EQ(m->mSampleRate, 96000.0);
  EXPECT_EQ(m->mWindowMs, 600.0);
  EXPECT_EQ(m->mWindowSamples, 57600);
  EXPECT_DOUBLE_EQ(m->mUpdateRatio, 1.0 - 100.0 / 600.0);
  EXPECT_EQ(m->mMeterMode, RMS_MODE_AVG3);
  EXPECT_EQ(m->mLevelOffsetDb, 3.0);
  EXPECT_EQ(m->mTruePeak[0].mFactor, 2);

  // The window fills again from nothing.
  m->Process_Loudness(1, 1, 1, 1, 1, 1, 1.0, RMS_CH_6, 0);
  EXPECT_DOUBLE_EQ(m->mMomentaryMS, 1.0 / 57600);
}

TEST(RMSMeter, InitAgainSetsTheMeterUpForTheNewRate) {
  std::unique_ptr<RMSMM6> m(new RMSMM6());
  for (double rate : {48000.0, 192000.0, 44100.0, 48000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    m->Init(10.0, 10000.0, rate);
    EXPECT_EQ(m->mSampleRate, rate);
    EXPECT_EQ(m->mWindowMs, 10.0);
    EXPECT_EQ(m->mWindowSamples, static_cast<int>(0.01 * rate));
    EXPECT_EQ(m->mUpdateRatio, 0.75);
    EXPECT_EQ(m->mLevelOffsetDb, 0.0);
    EXPECT_DOUBLE_EQ(m->mChannelPeak[0].mBarRelease, std::pow(10.0, 2.0 / rate));
    EXPECT_EQ(m->mMomentaryMaxDb, -144.0);
    FeedSine(*m, 0x3, 0.1, RMS_CH_STEREO);
    EXPECT_NEAR(m->mMomentaryMS, 1.0, 1e-6);
  }
}

// ---------------------------------------------------------------------------
// The meter behind the weighting filters, as the audio path runs them

TEST(RMSMeterWithWeighting, BS1770ReadsTheEbuLoudnessOfTheTestTones) {
  // K-weighted "IL" in dB is the loudness plus 0.691 and the filter's -0.671 dB:
  // the -23 and -33 LUFS tones read 0.02 dB above their loudness.
  struct Case {
    const char* file;
    double lufs;
  };
  const Case cases[] = {{"seq-3341-1-16bit.wav", -23.0}, {"seq-3341-2-16bit.wav", -33.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    double rate = 0.0;
    const auto ch = ReadWav(TestData(c.file), &rate);
    if (ch.empty()) REFERENCE_DATA_MISSING() << "EBU test signals not found in " << VEXLORA_EBU_TESTDATA;
    ASSERT_EQ(ch.size(), 2u);
    auto m = MakeMeter(rate, 3000.0);
    W_Filter w[6];
    for (W_Filter& f : w) f.Init(1, rate);

    ebur128_state* st = ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_I);
    for (size_t n = 0; n < ch[0].size(); ++n) {
      const double x[6] = {ch[0][n], ch[1][n], 0, 0, 0, 0};
      double y[6];
      for (int k = 0; k < 6; ++k) y[k] = w[k].Process(x[k]);
      m->Process_M(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, RMS_CH_STEREO);
      m->Process_Peak(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, RMS_CH_STEREO);
      m->Process_Loudness(y[0], y[1], y[2], y[3], y[4], y[5], 1.0, RMS_CH_STEREO, 1);
      const double frame[2] = {x[0], x[1]};
      ebur128_add_frames_double(st, frame, 1);
    }
    double reference = 0.0;
    ebur128_loudness_global(st, &reference);
    ebur128_destroy(&st);

    const double ilDb = 10.0 * std::log10(m->mLongTermMS);
    EXPECT_NEAR(reference, c.lufs, 0.1);
    EXPECT_NEAR(ilDb, reference + 0.691 - 0.671, 0.01) << "against libebur128";
    EXPECT_NEAR(10.0 * std::log10(m->mMomentaryMS), ilDb, 0.001) << "a steady tone: ML equals IL";
    // The readings, within the test set's tolerance of 0.1.
    EXPECT_NEAR(ReadingDb(m->mLongTermMS, 0.0), c.lufs, 0.1 + 1e-9);
    EXPECT_NEAR(ReadingDb(m->mMomentaryMS, 0.0), c.lufs, 0.1 + 1e-9);
  }
}

TEST(RMSMeterWithWeighting, MWeightedToneAt2kHzReadsItsLevel) {
  // "Leq(M)" is 0 dB at 2 kHz: a full-scale 2 kHz tone on input 1 reads -3.0 dB,
  // and on input 4 (weight 0.5 in this kind) 3 dB less.
  for (int input : {0, 3, 5}) {
    SCOPED_TRACE("input " + std::to_string(input + 1));
    const double rate = 48000.0;
    auto m = MakeMeter(rate, 1000.0);
    W_Filter w[6];
    for (W_Filter& f : w) f.Init(5, rate);
    for (long i = 0; i < 96000; ++i) {
      double y[6];
      for (int k = 0; k < 6; ++k) y[k] = w[k].Process(k == input ? std::sin(2.0 * kPi * 2000.0 * i / rate) : 0.0);
      m->Process_Loudness(y[0], y[1], y[2], y[3], y[4], y[5], 1.0, RMS_CH_6, 2);
    }
    // +0.05 dB: the filter's measured gain at 2 kHz.
    const double expected = 10.0 * std::log10(0.5 * (input == 3 ? 0.5 : 1.0)) + 0.05;
    EXPECT_NEAR(10.0 * std::log10(m->mMomentaryMS), expected, 0.01);
  }
}

// Many frames at once, as the audio path meters them (the holds alone while the transport is
// stopped; else the true peaks, then holds, peaks and windows in one pass, on weighted inputs or
// on the frames themselves), read, and leave the meter, exactly as frame by frame, for every
// channel set (and a value outside them) on every vector unit, at rates from 8 to 384 kHz, with
// every mode, weighting kind and a window of 10 ms or 300 ms.
TEST(RMSMeter, FramesAtOnceEqualFramesOneByOne) {
  std::mt19937 gen(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double odd[] = {1e100, -1e30, 4.9e-324, -0.0};
  for (VectorUnit unit : AvailableUnits())
    for (double rate : {8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 48001.0, 64000.0, 88200.0, 96000.0,
                        96001.0, 176400.0, 192000.0, 384000.0})
      for (int set = RMS_CH_STEREO; set <= RMS_CH_6 + 1; ++set) {
        SCOPED_TRACE(std::string(set <= RMS_CH_6 ? kSetNames[set] : "no set") + ", rate " + std::to_string(rate) +
                     ", " + UnitName(unit));
        UnitInUse use(unit);
        const int mode = set % 3, kind = set % 3;
        const double windowMs = set % 2 ? 10.0 : 300.0;
        auto once = MakeMeter(rate, windowMs, mode), many = MakeMeter(rate, windowMs, mode);
        std::vector<double> frames(6 * 2000);
        for (double& x : frames) x = gen() % 211 == 0 ? odd[gen() % 4] : u(gen) * u(gen);
        for (int at = 0, run = 0; at < 2000; ++run) {
          const int n = std::min(2000 - at, 1 + (run * 131) % 400);
          std::vector<double> weighted(8 * static_cast<size_t>(n));  // the frames taken as weighted
          for (int i = 0; i < n; ++i)
            for (int k = 0; k < 6; ++k) weighted[8 * i + k] = frames[6 * (at + i) + k];
          // Every third run with the transport stopped; the frames themselves as the weighted
          // inputs on every other run.
          const bool stopped = run % 3 == 0;
          int manyValues = 0;
          if (stopped)
            many->HoldFrames(&frames[6 * at], n, set);
          else
            manyValues = many->MeterFrames(&frames[6 * at], run % 2 ? nullptr : weighted.data(), n, set, kind);
          int onceValues = 0;
          for (int i = 0; i < n; ++i) {
            const double* x = &frames[6 * (at + i)];
            once->Process_M(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, set);
            if (stopped) continue;
            once->Process_Peak(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, set);
            onceValues += once->Process_Loudness(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, set, kind);
          }
          at += n;
          ASSERT_EQ(manyValues, onceValues) << "after frame " << at;
          ASSERT_EQ(many->mMomentaryMS, once->mMomentaryMS) << "after frame " << at;
          ASSERT_EQ(many->mMomentaryMaxMS, once->mMomentaryMaxMS) << "after frame " << at;
          ASSERT_EQ(many->mLongTermMS, once->mLongTermMS) << "after frame " << at;
          ASSERT_EQ(many->mLongTermCount, once->mLongTermCount) << "after frame " << at;
          ASSERT_EQ(many->mWindowSum, once->mWindowSum) << "after frame " << at;
          ASSERT_EQ(many->mPeakMax, once->mPeakMax) << "after frame " << at;
          for (int c = 0; c < 6; ++c) {
            ASSERT_EQ(many->mChannelPeak[c].mHold, once->mChannelPeak[c].mHold) << "channel " << c;
            ASSERT_EQ(many->mChannelPeak[c].mBar, once->mChannelPeak[c].mBar) << "channel " << c;
            ASSERT_EQ(many->mTruePeak[c].mMaxPeak, once->mTruePeak[c].mMaxPeak) << "channel " << c;
            ASSERT_EQ(many->mTruePeak[c].mPeak, once->mTruePeak[c].mPeak) << "channel " << c;
            ASSERT_EQ(many->mTruePeak[c].mRingPos, once->mTruePeak[c].mRingPos) << "channel " << c;
            for (int i = 0; i < 48; ++i) ASSERT_EQ(many->mTruePeak[c].mRing[i], once->mTruePeak[c].mRing[i]);
          }
        }
      }
}

namespace {
// The meter's window sample by sample, every sum through a ring and a running sum, each value
// renewed from the runs of samples when they are exact: "ML", "ML Max" and "IL" of "Left".
struct RmsWindowBySample {
  std::vector<double> ring;
  int W, pos = 0, since = 0;
  double after, sum = 0.0, ms = 0.0, max = 0.0, longSum = 0.0;
  long long count = 0;
  bool full = false;
  WindowRuns runs;
  WindowRuns::Current current;
  RmsWindowBySample(int windowSamples, double ratio)
      : ring(static_cast<size_t>(windowSamples), 0.0), W(windowSamples), after((1.0 - ratio) * windowSamples) {
    runs.Start(W, ratio);
    current = runs.TakeCurrent();
  }
  void Show(double v) {
    ms = v;
    if (v > max) max = v;
  }
  int Step(double x) {
    const double s = 0.0 + 1.0 * (x * x);
    sum += s;
    const double old = ring[pos];
    ring[pos++] = s;
    longSum += s;
    ++count;
    ++since;
    runs.Add(s, current);
    if (pos >= W) {
      pos = 0;
      if (!full) Show(sum / W);
      full = true;
    } else if (!full) {
      Show(sum / W);
      return 0;
    }
    sum -= old;
    if (sum < 0.0) sum = 0.0;
    if (!(since > after)) return 0;
    since = 0;
    if (runs.Exact()) sum = runs.WindowSum(current);
    Show(sum / W);
    return 1;
  }
};
}  // namespace

// Windows the meter takes, fed runs of frames through every frame entry point, against the window
// sample by sample: the same values at the same samples, bit for bit, through silence, a wild
// sample and a NaN, at rates from 8 to 384 kHz; and a reset leaves them as new.
TEST(RMSMeter, WindowRunsEqualTheWindowSampleBySample) {
  auto same = [](double a, double b) { return a == b || (a != a && b != b); };
  for (double rate : {8000.0, 44100.0, 48001.0, 96000.0, 192000.0, 384000.0})
    for (double windowMs : {10.0, 300.0, 600.0, 3000.0, 10000.0}) {
      SCOPED_TRACE("window " + std::to_string(windowMs) + " ms, rate " + std::to_string(rate));
      auto m = MakeMeter(rate, windowMs);
      for (int pass = 0; pass < 2; ++pass) {
        m->Reset();  // the second time after the first pass has filled the window
        RmsWindowBySample ref(m->mWindowSamples, m->mUpdateRatio);
        const long total = 2L * m->mWindowSamples + static_cast<long>(0.3 * rate);
        std::vector<double> frames(6 * static_cast<size_t>(total), 0.0), weighted(8 * 700, 0.0);
        for (long n = 0; n < total; ++n)
          frames[6 * n] = n > total / 3 && n < total / 2 ? 0.0 : 0.1 * std::sin(0.0007 * static_cast<double>(n));
        frames[6 * (total / 4)] = 1e15;
        if (pass == 1) frames[6 * (total - total / 5)] = std::nan("");
        for (long at = 0, run = 0; at < total; ++run) {
          const int n = static_cast<int>(std::min(total - at, 1 + (run * 131) % 700));
          for (int i = 0; i < n; ++i) weighted[8 * i] = frames[6 * (at + i)];
          const double* f = &frames[6 * at];
          int values = 0, refValues = 0;
          switch (run % 3) {
            case 0:
              values = m->MeterFrames(f, run % 2 ? nullptr : weighted.data(), n, RMS_CH_LEFT, 0);
              break;
            case 1:
              values = m->MeterFrames(f, weighted.data(), n, RMS_CH_LEFT, 0);
              break;
            default:
              for (int i = 0; i < n; ++i) values += m->Process_Loudness(f[6 * i], 0, 0, 0, 0, 0, 1.0, RMS_CH_LEFT, 0);
          }
          for (int i = 0; i < n; ++i) refValues += ref.Step(f[6 * i]);
          at += n;
          ASSERT_EQ(values, refValues) << "after sample " << at;
          ASSERT_TRUE(same(m->mMomentaryMS, ref.ms))
              << "after sample " << at << ": " << m->mMomentaryMS << ", " << ref.ms << " sample by sample";
          ASSERT_TRUE(same(m->mMomentaryMaxMS, ref.max)) << "after sample " << at;
          ASSERT_TRUE(same(m->mLongTermMS, ref.longSum / static_cast<double>(ref.count))) << "after sample " << at;
        }
      }
    }
}
