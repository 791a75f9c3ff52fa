#pragma once
// Helpers for the EBU meter's tests: a value-initialised meter, feeding it, signals, WAV files.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EBUMM6.h"
#include "LoudnessMath.h"

namespace ebutest {
// Created the way the plug-in creates it: zeroed, buffers null, then Init.
inline std::unique_ptr<EBUMM6> MakeMeter(double rate) {
  std::unique_ptr<EBUMM6> m(new EBUMM6());
  m->Init(rate);
  return m;
}

// Interleaved frames of six channels.
struct Frames {
  std::vector<double> data;
  size_t Count() const { return data.size() / 6; }
  const double* At(size_t n) const { return &data[n * 6]; }
};

inline void Feed(EBUMM6& m, const double* x, int config, int integrate = 1) {
  m.Process_M1(x[0], x[1], x[2], x[3], x[4], x[5], config);
  m.Process1(x[0], x[1], x[2], x[3], x[4], x[5], config, integrate);
}

inline void FeedAll(EBUMM6& m, const Frames& f, int config, int integrate = 1) {
  for (size_t n = 0; n < f.Count(); ++n) Feed(m, f.At(n), config, integrate);
}

// Short names for the conversions the tests use most.
inline double MeanSquareOf(double lufs) { return LoudnessToMeanSquare(lufs); }
inline double Lufs(double meanSquare) { return MeanSquareToLoudness(meanSquare); }

// White noise on the channels in the mask, at the given amplitude.
inline Frames Noise(size_t frames, unsigned mask, double amplitude, unsigned seed = 1) {
  Frames f;
  f.data.assign(frames * 6, 0.0);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-amplitude, amplitude);
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < 6; ++c)
      if (mask & (1u << c)) f.data[n * 6 + c] = u(gen);
  return f;
}

inline std::string TestDataPath(const std::string& name) { return std::string(VEXLORA_EBU_TESTDATA) + "/" + name; }

inline bool TestDataPresent() {
  SF_INFO info{};
  SNDFILE* f = sf_open(TestDataPath("seq-3341-1-16bit.wav").c_str(), SFM_READ, &info);
  if (f) sf_close(f);
  return f != nullptr;
}

// Reads a WAV file into six-channel frames (missing channels 0); false if it cannot be read.
inline bool ReadWav(const std::string& path, Frames& out, int& channels, int& rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return false;
  std::vector<double> buf(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_double(f, buf.data(), info.frames);
  sf_close(f);
  channels = info.channels;
  rate = info.samplerate;
  out.data.assign(static_cast<size_t>(got) * 6, 0.0);
  for (sf_count_t n = 0; n < got; ++n)
    for (int c = 0; c < channels && c < 6; ++c) out.data[n * 6 + c] = buf[n * channels + c];
  return true;
}

inline double MaxTruePeak(const EBUMM6& m) {
  double tp = 0.0;
  for (const ISPD_ITU& d : m.mTruePeak) tp = std::max(tp, d.mMaxPeak.load());
  return tp;
}

// Every reading and hold of two meters, to the last bit.
inline void ExpectSameReadings(const EBUMM6& a, const EBUMM6& b) {
  EXPECT_EQ(a.mMomentary.mValue, b.mMomentary.mValue);
  EXPECT_EQ(a.mMomentary.mMax, b.mMomentary.mMax);
  EXPECT_EQ(a.mShortTerm.mValue, b.mShortTerm.mValue);
  EXPECT_EQ(a.mShortTerm.mMax, b.mShortTerm.mMax);
  EXPECT_EQ(a.mIntegrated.mLoudness, b.mIntegrated.mLoudness);
  EXPECT_EQ(a.mIntegrated.mCount, b.mIntegrated.mCount);
  EXPECT_EQ(a.mRange.mRange, b.mRange.mRange);
  EXPECT_EQ(a.mRange.mCount, b.mRange.mCount);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(a.mTruePeak[c].mMaxPeak, b.mTruePeak[c].mMaxPeak) << "channel " << c;
    EXPECT_EQ(a.mChannelPeak[c].mHold, b.mChannelPeak[c].mHold) << "channel " << c;
    EXPECT_EQ(a.mChannelPeak[c].mBar, b.mChannelPeak[c].mBar) << "channel " << c;
  }
}

inline double Db(double amplitude) { return 20.0 * std::log10(amplitude); }
}  // namespace ebutest
