// True-peak detector, peak holds and the block copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CMAudioProcessor.h"
#include "ChannelPeakHold.h"
#include "ISPD_ITU.h"
#include "ReferenceData.h"
#include "vector_units.h"

namespace {
double SumOfPhase(const ISPD_ITU& d, int phase) {
  double s = 0.0;
  for (int k = 0; k < 12; ++k) s += d.mTaps4x[4 * k + phase];
  return s;
}

// Direct form of the oversampler: y_i = L * sum_m h[47 - i - mL] x[n - m].
double DirectPeak(const ISPD_ITU& d, const std::vector<double>& x, size_t n) {
  const int L = d.mFactor;
  if (L == 1) return std::fabs(x[n]);
  double c = 0.0;
  for (int i = 0; i < L; ++i) {
    double y = 0.0;
    for (int m = 0; 47 - i - m * L >= 0; ++m)
      if (n >= static_cast<size_t>(m)) y += d.mActiveTaps[47 - i - m * L] * (L * x[n - m]);
    c = std::max(c, std::fabs(y));
  }
  return d.mGain * std::max(c, std::fabs(x[n]));
}
}  // namespace

TEST(TruePeakDetector, FactorAndGainFollowTheTruncatedRate) {
  struct Case {
    double rate;
    int factor;
    double gain;
  };
  // clang-format off
  const Case cases[] = {
    {44100.0, 4, 0.2532}, {48000.0, 4, 0.2532}, {48000.9, 4, 0.2532},
    {48001.0, 2, 0.2526}, {88200.0, 2, 0.2526}, {96000.0, 2, 0.2526},
    {96000.5, 2, 0.2526}, {96001.0, 1, 1.0},    {192000.0, 1, 1.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate));
    ISPD_ITU d{};
    d.Init(c.rate);
    EXPECT_EQ(d.mFactor, c.factor);
    EXPECT_EQ(d.mTapCount, 48);
    EXPECT_NEAR(d.mGain, c.gain, 1e-4);
    EXPECT_DOUBLE_EQ(d.mGain * d.mTapSum, 1.0);
  }
}

TEST(TruePeakDetector, TablesAreLaidOutByPhaseAndSymmetric) {
  ISPD_ITU d{};
  d.Init(48000.0);
  EXPECT_EQ(d.mTaps4x[0], 0.001708984375);
  EXPECT_EQ(d.mTaps4x[1], -0.0291748046875);
  EXPECT_EQ(d.mTaps4x[2], -0.0189208984375);
  EXPECT_EQ(d.mTaps4x[3], -0.00830078125);
  EXPECT_EQ(d.mTaps4x[23], 0.97216796875);
  EXPECT_EQ(d.mTaps4x[24], 0.97216796875);
  EXPECT_EQ(d.mTaps2x[0], -0.012421945913447892);
  EXPECT_EQ(d.mTaps2x[23], 1.7995978372665244);
  for (int i = 0; i < 48; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(d.mTaps4x[i], d.mTaps4x[47 - i]);
    EXPECT_EQ(d.mTaps2x[i], d.mTaps2x[47 - i]);
    EXPECT_LE(std::fabs(d.mTaps4x[i]), 0.97216796875);
  }
}

// The standard's table as published: rows are coefficients, columns phases.
TEST(TruePeakDetector, FourTimesTableMatchesThePublishedTable) {
  const std::string path = VEXLORA_TRUE_PEAK_TAPS;
  std::ifstream in(path);
  if (!in) REFERENCE_DATA_MISSING() << "published tap table not found at " << path;
  std::vector<double> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    double v;
    while (row >> v) values.push_back(v);
  }
  ASSERT_EQ(values.size(), 48u);
  ISPD_ITU d{};
  d.Init(44100.0);
  for (int k = 0; k < 12; ++k)
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(d.mTaps4x[4 * k + p], values[4 * k + p]) << "coefficient " << k << " of phase " << p;
}

TEST(TruePeakDetector, ImpulseAt48kHz) {
  ISPD_ITU d{};
  d.Init(48000.0);
  const double peak = 4.0 * 0.97216796875 * d.mGain;
  const double expected[] = {d.mGain, 0.0335, 0.0590, 0.1029, 0.2029, peak, peak};
  for (int n = 0; n < 7; ++n) {
    SCOPED_TRACE("sample " + std::to_string(n));
    d.Process(n == 0 ? 1.0 : 0.0);
    EXPECT_NEAR(d.mPeak, expected[n], 1e-4);
  }
  EXPECT_NEAR(peak, 0.9847, 1e-4);
  for (int n = 7; n < 20; ++n) d.Process(0.0);
  EXPECT_DOUBLE_EQ(d.mMaxPeak, peak);
  EXPECT_EQ(d.mPeak, 0.0) << "the impulse has left the 12-input history";
}

// A click in the last samples before the signal ends: draining the filter gives what the
// following silence would, however long.
TEST(TruePeakDetector, DrainBringsInATransientAtTheEnd) {
  for (double rate : {48000.0, 96000.0, 192000.0}) {
    for (int last = 1; last <= 24; ++last) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", click " + std::to_string(last) + " samples before the end");
      ISPD_ITU drained{};
      ISPD_ITU followed{};
      drained.Init(rate);
      followed.Init(rate);
      for (int n = 0; n < 100; ++n) {
        const double x = n == 100 - last ? 0.5 : 0.01 * std::sin(0.3 * n);
        drained.Process(x);
        followed.Process(x);
      }
      drained.Drain();
      for (int n = 0; n < 100; ++n) followed.Process(0.0);
      EXPECT_EQ(drained.mMaxPeak, followed.mMaxPeak);
    }
  }
  ISPD_ITU d{};
  d.Init(48000.0);
  d.Process(0.5);
  EXPECT_NEAR(d.mMaxPeak, 0.5 * d.mGain, 1e-15) << "the click's own sample";
  d.Drain();
  EXPECT_DOUBLE_EQ(d.mMaxPeak, 0.5 * 4.0 * 0.97216796875 * d.mGain);
}

// Every phase of every sample against the direct form, on noise, after the
// ring has wrapped many times.
TEST(TruePeakDetector, MatchesTheDirectFormOnNoise) {
  for (double rate : {48000.0, 96000.0, 192000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    ISPD_ITU d{};
    d.Init(rate);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(500);
    for (double& v : x) v = u(gen);
    double maxPeak = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
      d.Process(x[n]);
      const double want = DirectPeak(d, x, n);
      ASSERT_NEAR(d.mPeak, want, 1e-12) << "sample " << n;
      maxPeak = std::max(maxPeak, d.mPeak);
    }
    EXPECT_EQ(d.mMaxPeak, maxPeak);
  }
}

namespace {
// The phase-by-phase ring form, step by step, as the detector's design reads.
struct RingForm {
  double ring[48] = {};
  int pos = 0;
  double peak = 0.0, maxPeak = 0.0;
  void Step(const ISPD_ITU& d, double x) {
    const int L = d.mFactor;
    const double* h = d.mActiveTaps;
    double c = 0.0;
    if (L > 1) {
      const double dx = L * x;
      for (int i = 0; i < L; ++i) {
        ring[pos] = dx;
        double y = 0.0;
        for (int s = 47 - i; s >= 0; s -= L) y += h[s] * ring[(pos + s + 1) % 48];
        pos = (pos + 1) % 48;
        const double a = std::fabs(y);
        c = a > c ? a : c;
      }
    }
    const double ax = std::fabs(x);
    peak = d.mGain * (c > ax ? c : ax);
    if (peak > maxPeak) maxPeak = peak;
  }
};

::testing::AssertionResult SameState(const ISPD_ITU& d, const RingForm& f) {
  // Equal bits, NaN included.
  auto same = [](double a, double b) { return a == b || (a != a && b != b); };
  if (!same(d.mPeak, f.peak)) return ::testing::AssertionFailure() << "peak " << d.mPeak << ", ring form " << f.peak;
  if (!same(d.mMaxPeak, f.maxPeak)) return ::testing::AssertionFailure() << "max peak " << d.mMaxPeak;
  if (d.mRingPos != f.pos) return ::testing::AssertionFailure() << "ring position " << d.mRingPos;
  for (int i = 0; i < 48; ++i)
    if (!same(d.mRing[i], f.ring[i])) return ::testing::AssertionFailure() << "ring entry " << i;
  return ::testing::AssertionSuccess();
}

}  // namespace

// The phase-by-phase ring form, step by step, against the detector on every vector unit: bit
// for bit.
TEST(TruePeakDetector, EqualsThePhaseByPhaseRingFormExactly) {
  for (VectorUnit unit : AvailableUnits())
    for (double rate : {44100.0, 88200.0}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", " + UnitName(unit));
      UnitInUse use(unit);
      ISPD_ITU d{};
      d.Init(rate);
      RingForm f;
      std::mt19937 gen(23);
      std::uniform_real_distribution<double> u(-1.0, 1.0);
      for (int n = 0; n < 2000; ++n) {
        const double x = u(gen);
        f.Step(d, x);
        d.Process(x);
        ASSERT_TRUE(SameState(d, f)) << "sample " << n;
      }
    }
}

// Six detectors side by side, as the meters run them, each against its own ring form: some
// channels skip samples so that their rings stand elsewhere, and the input holds NaN, infinite
// and huge values.
TEST(TruePeakDetector, ChannelsSideBySideEqualTheRingFormExactly) {
  for (VectorUnit unit : AvailableUnits())
    for (double rate : {48000.0, 96000.0, 192000.0}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", " + UnitName(unit));
      UnitInUse use(unit);
      ISPD_ITU d[6] = {};
      RingForm f[6];
      for (ISPD_ITU& one : d) one.Init(rate);
      std::mt19937 gen(31);
      std::uniform_real_distribution<double> u(-1.0, 1.0);
      const double odd[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -0.0};
      for (int n = 0; n < 3000; ++n) {
        double x[6];
        for (double& v : x) v = gen() % 97 == 0 ? odd[gen() % 5] : u(gen);
        // From sample 1000 to 1100 channel 2 and, now and then, the last three stand still.
        const int count = n >= 1000 && n < 1100 ? 2 : n % 7 == 0 ? 3 : 6;
        ISPD_ITU::ProcessChannels(d, x, count);
        for (int c = 0; c < count; ++c) f[c].Step(d[c], x[c]);
        if (n >= 1000 && n < 1100) {
          ISPD_ITU::ProcessChannels(d + 3, x + 3, 3);
          for (int c = 3; c < 6; ++c) f[c].Step(d[c], x[c]);
        }
        for (int c = 0; c < 6; ++c) ASSERT_TRUE(SameState(d[c], f[c])) << "channel " << c << ", sample " << n;
      }
    }
}

// The rates the plug-in takes, from 8 to 384 kHz: every oversampling factor, its edges and odd rates.
const double kEveryRate[] = {8000.0,  11025.0, 22050.0, 32000.0, 44100.0,  48000.0,  48001.0,
                             64000.0, 88200.0, 96000.0, 96001.0, 176400.0, 192000.0, 384000.0};

// Runs of every length, as the meters feed them, against each detector's ring form, bit for bit:
// every rate, 1, 2, 4, 5 and 6 channels, every vector unit and level. The signals: full doubles
// with NaN, infinite and huge input; floats, as hosts deliver them (whose products with the 4x
// taps are exact, so that kernels may fuse them); floats with a full double now and then, which
// no run may fuse over; floats at their edges; floats of every size.
TEST(TruePeakDetector, RunsEqualTheRingFormAtEveryRate) {
  struct Signal {
    const char* name;
    std::vector<double> x;
  };
  const int frames = 1500;
  std::mt19937 gen(37);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto signal = [&](const char* name, auto sample) {
    Signal s{name, std::vector<double>(6 * frames)};
    for (double& v : s.x) v = sample();
    return s;
  };
  const double odd[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -0.0, 4.9e-324};
  const double floatEdges[] = {HUGE_VAL, -HUGE_VAL, FLT_MAX,      -FLT_MAX,  FLT_TRUE_MIN,
                               -FLT_MIN, -0.0,      std::nan(""), 0x1p-1020, 1e-310};
  auto asFloat = [&] { return static_cast<double>(static_cast<float>(u(gen))); };
  const Signal signals[] = {
      signal("full doubles", [&] { return gen() % 89 == 0 ? odd[gen() % 6] : u(gen); }),
      signal("floats", asFloat),
      signal("floats and a full double", [&] { return gen() % 331 == 0 ? u(gen) : asFloat(); }),
      signal("floats at their edges", [&] { return gen() % 41 == 0 ? floatEdges[gen() % 10] : asFloat(); }),
      // Sums that round: products far apart in size.
      signal("floats of every size", [&] { return std::ldexp(asFloat(), -static_cast<int>(gen() % 80)); }),
  };
  for (const Signal& signal : signals)
    for (const Kernels& kernels : AvailableKernels())
      for (double rate : kEveryRate)
        for (int count : {1, 2, 4, 5, 6}) {
          SCOPED_TRACE(std::string(signal.name) + ", rate " + std::to_string(rate) + ", " + std::to_string(count) +
                       " channels, " + KernelsName(kernels));
          const std::vector<double>& x = signal.x;
          KernelsInUse use(kernels);
          ISPD_ITU d[6] = {};
          RingForm f[6];
          for (ISPD_ITU& one : d) one.Init(rate);
          std::vector<double> peaks(8 * frames, -1.0);
          for (int at = 0, run = 0; at < frames; ++run) {
            // Runs of 1 to 300 frames, past the longest a run takes in one go.
            const int n = std::min(frames - at, 1 + (run * 61) % 300);
            for (int c = 0; c < count; ++c) d[c].ProcessRun(&x[6 * at + c], 6, n, &peaks[8 * at + c], 8);
            for (int i = at; i < at + n; ++i)
              for (int c = 0; c < count; ++c) {
                f[c].Step(d[c], x[6 * i + c]);
                const double want = f[c].peak, got = peaks[8 * i + c];
                ASSERT_TRUE(got == want || (got != got && want != want))
                    << "channel " << c << ", sample " << i << ": " << got << ", ring form " << want;
              }
            at += n;
            for (int c = 0; c < count; ++c) ASSERT_TRUE(SameState(d[c], f[c])) << "channel " << c << " after " << at;
          }
        }
}

// One full double among floats, at every place of a run: neither its run nor the next one, whose
// first samples still meet it in the filter, may take it for a float (where kernels fuse the
// products of floats, a fused product of it would round differently).
TEST(TruePeakDetector, AFullDoubleAmongFloatsAtEveryPlaceOfARun) {
  std::mt19937 gen(41);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int n = ISPD_ITU::kMaxRun;
  for (const Kernels& kernels : AvailableKernels())
    for (double rate : {44100.0, 48000.0}) {
      KernelsInUse use(kernels);
      for (int place = 0; place < n; ++place) {
        SCOPED_TRACE(KernelsName(kernels) + ", rate " + std::to_string(rate) + ", place " + std::to_string(place));
        std::vector<double> x(3 * n);
        for (double& v : x) v = u(gen);
        x[n + place] = 0.1 + 0.8 * std::ldexp(static_cast<double>(gen()), -32);  // 53 significant bits
        ISPD_ITU d{};
        d.Init(rate);
        RingForm f;
        std::vector<double> peaks(3 * n);
        for (int run = 0; run < 3; ++run) d.ProcessRun(&x[run * n], 1, n, &peaks[run * n], 1);
        for (int i = 0; i < 3 * n; ++i) {
          f.Step(d, x[i]);
          ASSERT_EQ(peaks[i], f.peak) << "sample " << i;
        }
        ASSERT_TRUE(SameState(d, f));
      }
    }
}

TEST(TruePeakDetector, ConstantInputSettles) {
  struct Case {
    double rate;
    double level;
  };
  ISPD_ITU ref{};
  ref.Init(48000.0);
  const double fourTimes = 4.0 * SumOfPhase(ref, 0) * ref.mGain;
  EXPECT_EQ(SumOfPhase(ref, 0), SumOfPhase(ref, 3));
  EXPECT_GT(SumOfPhase(ref, 0), SumOfPhase(ref, 1));
  EXPECT_NEAR(fourTimes, 1.0145, 1e-4);
  const Case cases[] = {{48000.0, fourTimes}, {96000.0, 1.0}, {176400.0, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate));
    ISPD_ITU d{};
    d.Init(c.rate);
    for (int n = 0; n < 100; ++n) d.Process(1.0);
    EXPECT_NEAR(d.mPeak, c.level, 1e-12);
  }
}

TEST(TruePeakDetector, AboveNinetySixKilohertzReportsSampleMagnitude) {
  ISPD_ITU d{};
  d.Init(192000.0);
  for (double x : {0.25, -0.75, 0.5, -0.1}) {
    d.Process(x);
    EXPECT_EQ(d.mPeak, std::fabs(x));
  }
  EXPECT_EQ(d.mMaxPeak, 0.75);
}

TEST(TruePeakDetector, InterSamplePeakOfQuarterRateSine) {
  // fs/4 at 45 degrees: every sample is +-0.7071, the waveform peaks at 1.0 between them.
  ISPD_ITU d{};
  d.Init(48000.0);
  for (int n = 0; n < 4800; ++n) d.Process(std::sin(M_PI / 2.0 * n + M_PI / 4.0));
  const double dbtp = 20.0 * std::log10(d.mMaxPeak.load());
  EXPECT_GT(dbtp, -0.4);
  EXPECT_LT(dbtp, 0.2);
}

TEST(TruePeakDetector, ResetClearsStateAndKeepsDesign) {
  ISPD_ITU d{};
  d.Init(96000.0);
  for (int n = 0; n < 37; ++n) d.Process(0.9);
  const double gain = d.mGain;
  d.Reset();
  EXPECT_EQ(d.mPeak, 0.0);
  EXPECT_EQ(d.mMaxPeak, 0.0);
  EXPECT_EQ(d.mRingPos, 0);
  for (double v : d.mRing) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(d.mFactor, 2);
  EXPECT_EQ(d.mGain, gain);
  for (int n = 0; n < 100; ++n) d.Process(0.0);
  EXPECT_EQ(d.mMaxPeak, 0.0) << "silence after a reset reads 0";
}

TEST(PeakHold, HoldsTheLargestLevelAndReleasesTheBarBy40dBPerSecond) {
  const double rate = 48000.0;
  ChannelPeakHold h{};
  h.Init(rate);
  EXPECT_DOUBLE_EQ(h.mBarRelease, std::pow(10.0, 2.0 / rate));
  h.Update(1.0);
  for (int n = 0; n < 24000; ++n) h.Update(0.0);
  EXPECT_EQ(h.mHold, 1.0);
  EXPECT_NEAR(h.mBar, 0.1, 1e-9) << "-20 dB after half a second";
  for (int n = 0; n < 24000; ++n) h.Update(0.0);
  EXPECT_EQ(h.mHold, 1.0);
  EXPECT_NEAR(h.mBar, 0.01, 1e-10) << "-40 dB after one second";
  h.Reset();
  EXPECT_EQ(h.mHold, 0.0);
  EXPECT_EQ(h.mBar, 0.0);
}

TEST(PeakHold, BarFollowsRisesAtOnceAndAnEqualLevelReleases) {
  ChannelPeakHold h{};
  h.Init(44100.0);
  h.Update(0.5);
  EXPECT_EQ(h.mBar, 0.5);
  h.Update(0.5);
  EXPECT_DOUBLE_EQ(h.mBar, 0.5 / h.mBarRelease) << "an equal level is no rise";
  h.Update(0.3);
  EXPECT_LT(h.mBar, 0.5);
  EXPECT_GT(h.mBar, 0.3);
  h.Update(0.8);
  EXPECT_EQ(h.mBar, 0.8);
  EXPECT_EQ(h.mHold, 0.8);
}

TEST(PeakHold, BarFallsToZeroInsteadOfStayingSubnormal) {
  ChannelPeakHold h{};
  h.Init(48000.0);
  h.Update(1.0);
  // About 180 s of silence: 40 dB per second takes the bar far below the smallest normal double.
  for (int i = 0; i < 48000 * 180; ++i) h.Update(0.0);
  const double bar = h.mBar.load();
  EXPECT_EQ(bar, 0.0) << "the bar stayed at " << bar;
  EXPECT_NE(std::fpclassify(bar), FP_SUBNORMAL);
  EXPECT_EQ(h.mHold.load(), 1.0);
}

// Bars a few steps either side of where their fall goes below DBL_MIN, and levels that rise
// to subnormal values, through the holds of a run side by side, against Update on each: bit for
// bit at every rate, on every vector unit, for 1 to 6 channels.
TEST(PeakHold, RunsFlushTheBarWhereUpdateDoes) {
  for (VectorUnit unit : AvailableUnits())
    for (double rate : kEveryRate)
      for (int count = 1; count <= 6; ++count) {
        SCOPED_TRACE("rate " + std::to_string(rate) + ", " + std::to_string(count) + " channels, " + UnitName(unit));
        UnitInUse use(unit);
        ChannelPeakHold probe{};
        probe.Init(rate);
        for (int step = -6; step <= 6; ++step) {
          // A bar near DBL_MIN times the release, moved by whole steps of its last bit.
          double start = DBL_MIN * probe.mBarRelease;
          for (int k = 0; k < std::abs(step); ++k) start = std::nextafter(start, step < 0 ? 0.0 : 1.0);
          ChannelPeakHold run[6] = {}, one[6] = {};
          for (int c = 0; c < 6; ++c) {
            run[c].Init(rate);
            one[c].Init(rate);
            run[c].mBar = one[c].mBar = c % 2 ? start : std::nextafter(start, 0.0);
          }
          // Silence, then a subnormal level on some channels and a normal one on others.
          const int frames = 8;
          double levels[8 * frames] = {};
          for (int i = 4; i < frames; ++i)
            for (int c = 0; c < 6; ++c) levels[8 * i + c] = c % 3 == 0 ? 1e-310 : (c % 3 == 1 ? 0.0 : 3e-308);
          for (int i = 0; i < frames; ++i) {
            ChannelPeakHold::UpdateRun(run, count, levels + 8 * i, 1);
            for (int c = 0; c < count; ++c) {
              one[c].Update(levels[8 * i + c]);
              const double got = run[c].mBar, want = one[c].mBar;
              ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                  << "channel " << c << ", step " << step << ", frame " << i << ": " << got << ", one by one " << want;
              ASSERT_EQ(run[c].mHold.load(), one[c].mHold.load());
            }
          }
        }
      }
}

TEST(BlockCopy, CopiesEachChannelAtTheOffsetAndSkipsMissingBuffers) {
  double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  double outA[6] = {}, outC[6] = {};
  double* in[3] = {a, b, nullptr};
  double* out[3] = {outA, nullptr, outC};
  CMAudioProcessor::CopyAudioBuffer(in, out, 4, 3, 2);
  const double wantA[6] = {0, 0, 1, 2, 3, 4};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(outA[i], wantA[i]) << "index " << i;
    EXPECT_EQ(outC[i], 0.0) << "channel without input stays untouched, index " << i;
  }
}

TEST(BlockCopy, NoChannelsCopyNothingAndInPlaceIsKept) {
  double a[3] = {1, 2, 3}, o[3] = {9, 9, 9};
  double* in[1] = {a};
  double* out[1] = {o};
  for (int n : {0, -1}) {
    CMAudioProcessor::CopyAudioBuffer(in, out, 3, n, 0);
    EXPECT_EQ(o[0], 9.0) << "nChannels " << n;
  }
  double* same[1] = {a};
  CMAudioProcessor::CopyAudioBuffer(same, same, 3, 1, 0);
  EXPECT_EQ(a[2], 3.0);
}
