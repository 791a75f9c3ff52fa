// Weighting filters of the RMS loudness path: sections, cascades and curves.
//
// Every magnitude here is measured from the filter's output: a sine is run through
// a freshly designed filter until it has settled, and the output level is taken
// over a whole number of periods.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BiQuad_Filter.h"
#include "W_Filter.h"
#include "vector_units.h"

namespace {
const double kPi = 3.14159265358979323846;

std::string Where(int type, double rate, double f) {
  return "type " + std::to_string(type) + ", rate " + std::to_string(rate) + " Hz, " + std::to_string(f) + " Hz";
}

// Steady-state gain in dB of any one-sample-in, one-sample-out process.
template <class Proc>
double MeasureGainDb(Proc&& process, double rate, double f) {
  // One second is some 25 time constants of the slowest sections (10 Hz shelf,
  // 15 Hz high-pass); the level is then taken over a whole number of periods, at
  // least 20 and at least a tenth of a second.
  const long settle = static_cast<long>(rate);
  const double periods = std::max(20.0, std::ceil(f / 10.0));
  const long n = std::lround(periods * rate / f);
  const double w = 2.0 * kPi * f / rate;
  for (long i = 0; i < settle; ++i) process(std::sin(w * i));
  double in = 0.0, out = 0.0;
  for (long i = settle; i < settle + n; ++i) {
    const double x = std::sin(w * i);
    const double y = process(x);
    in += x * x;
    out += y * y;
  }
  return 10.0 * std::log10(out / in);
}

double WeightingGainDb(int type, double rate, double f) {
  W_Filter filter;
  filter.Init(type, rate);
  return MeasureGainDb([&](double x) { return filter.Process(x); }, rate, f);
}

double SectionGainDb(int type, double f0, double Q, double g, double rate, double f) {
  BiQuad_Filter s;
  s.Init(type, f0, Q, g, rate);
  return MeasureGainDb([&](double x) { return s.Process(x); }, rate, f);
}

// Reference curves. IEC 61672-1 A and C weightings with the standard's pole
// frequencies and 1 kHz normalisations; B after IEC 60651 (extra pole at 158.5 Hz).
const double kF1 = 20.598997, kF2 = 107.65265, kF3 = 737.86223, kF4 = 12194.217, kF5 = 158.48932;
double Sq(double v) { return v * v; }
double CurveA(double f) {
  const double r = Sq(kF4) * Sq(f) * Sq(f) /
                   ((Sq(f) + Sq(kF1)) * std::sqrt((Sq(f) + Sq(kF2)) * (Sq(f) + Sq(kF3))) * (Sq(f) + Sq(kF4)));
  return 20.0 * std::log10(r) + 2.000;
}
double CurveC(double f) {
  const double r = Sq(kF4) * Sq(f) / ((Sq(f) + Sq(kF1)) * (Sq(f) + Sq(kF4)));
  return 20.0 * std::log10(r) + 0.062;
}
double CurveB(double f) {
  const double r = Sq(kF4) * f * f * f / ((Sq(f) + Sq(kF1)) * std::sqrt(Sq(f) + Sq(kF5)) * (Sq(f) + Sq(kF4)));
  return 20.0 * std::log10(r) + 0.17;
}
// ITU-R BS.468-4 weighting (analytic form), lowered by 5.6 dB to 0 dB at 2 kHz.
double CurveM(double f) {
  const double h1 = -4.737338981378384e-24 * std::pow(f, 6) + 2.043828333606125e-15 * std::pow(f, 4) -
                    1.363894795463638e-07 * f * f + 1.0;
  const double h2 =
      1.306612257412824e-19 * std::pow(f, 5) - 2.118150887518656e-11 * std::pow(f, 3) + 5.559488023498642e-04 * f;
  const double r = 1.246332637532143e-4 * f / std::sqrt(h1 * h1 + h2 * h2);
  return 18.2 + 20.0 * std::log10(r) - 5.6;
}

// K-weighting gain in dB as libebur128 applies it: the loudness of a steady mono
// sine is 10 log10(K^2 / 2) - 0.691.
double LibEbur128KGainDb(double rate, double f) {
  ebur128_state* st = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I);
  const long n = static_cast<long>(rate * 5.0);
  std::vector<double> x(n);
  for (long i = 0; i < n; ++i) x[i] = std::sin(2.0 * kPi * f * i / rate);
  ebur128_add_frames_double(st, x.data(), n);
  double loudness = 0.0;
  ebur128_loudness_global(st, &loudness);
  ebur128_destroy(&st);
  return loudness + 0.691 - 10.0 * std::log10(0.5);
}

const double kThirdOctaves[] = {20,   25,   31.5, 40,   50,   63,    80,    100,   125,  160,  200,
                                250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                                3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

std::vector<double> Noise(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return v;
}

const double kTablePoints[] = {31.5, 100, 1000, 2000, 6300, 10000};
// The whole filter, normalisation included, in dB at 48 kHz, types 1 to 6.
// clang-format off
const double kTable48k[6][6] = {
  {-8.46, -1.80, +0.03, +2.40, +3.36, +3.37},
  {-40.52, -18.91, -0.03, +1.20, -0.00, -2.28},
  {-17.34, -5.60, +0.04, -0.04, -1.74, -4.05},
  {-2.98, -0.29, +0.04, -0.12, -1.84, -4.15},
  {-35.68, -25.65, -5.73, +0.05, +6.58, +2.16},
  {-37.52, -15.91, +2.97, +4.20, +3.00, +0.72},
};
// clang-format on
}  // namespace

// ---------------------------------------------------------------------------
// Sections

TEST(BiQuadSection, DoubledLowPassHasTheResponseOfItsTwiceRateDesign) {
  // Seen from the base rate a doubled section responds |H(w/2) - H(w/2 - pi)|,
  // H being the cookbook low-pass at twice the rate; so its DC gain is 1.
  const double rate = 48000.0, f0 = 12400.0, Q = 0.48;
  const double wd = kPi * f0 / rate;
  const double c = std::cos(wd), alpha = std::sin(wd) / (2.0 * Q);
  const double b[3] = {(1 - c) / 2, 1 - c, (1 - c) / 2};
  const double a[3] = {1 + alpha, -2 * c, 1 - alpha};
  auto H = [&](double w) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    return (b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2);
  };
  for (double f : {0.0, 100.0, 1000.0, 5000.0, 10000.0, 12400.0, 16000.0, 20000.0, 23000.0}) {
    SCOPED_TRACE(Where(1, rate, f));
    const double w = 2.0 * kPi * f / rate;
    const double expected = 20.0 * std::log10(std::abs(H(w / 2.0) - H(w / 2.0 - kPi)));
    if (f == 0.0) {
      BiQuad_Filter s;
      s.Init(1, f0, Q, 0.0, rate);
      double y = 0.0;
      for (int i = 0; i < 48000; ++i) y = s.Process(1.0);
      EXPECT_NEAR(y, 1.0, 1e-12) << "doubled low-pass must pass DC at unity gain";
      EXPECT_NEAR(expected, 0.0, 1e-12);
    } else {
      EXPECT_NEAR(SectionGainDb(1, f0, Q, 0.0, rate, f), expected, 0.002);
    }
  }
}

TEST(BiQuadSection, DesignFrequencyAboveHalfTheRateIsMovedBelowIt) {
  // Asked for 30 kHz at 48 kHz, a section is designed at 23999 Hz: same output bit for bit.
  const std::vector<double> x = Noise(4096, 7);
  struct Case {
    int type;
    double gainDb;
  };
  for (const Case c : {Case{0, 0.0}, Case{1, 0.0}, Case{2, 0.0}, Case{4, 6.0}, Case{5, -6.0}}) {
    SCOPED_TRACE("section type " + std::to_string(c.type));
    BiQuad_Filter asked, clamped;
    asked.Init(c.type, 30000.0, 0.7, c.gainDb, 48000.0);
    clamped.Init(c.type, 23999.0, 0.7, c.gainDb, 48000.0);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(asked.Process(x[i]), clamped.Process(x[i])) << "sample " << i;
  }
}

TEST(BiQuadSection, BandPassPeaksAtUnityAndMeetsItsNyquistGain) {
  // The resonator's gain at half the rate is prescribed by the analog band-pass with
  // the same centre and (rate-corrected) bandwidth: Dw^2 pi^2 / ((w0^2 - pi^2)^2 + Dw^2 pi^2).
  struct Case {
    double f0, Q, rate, k;
  };
  // clang-format off
  const Case cases[] = {
    {7100.0, 0.5, 44100.0, (7100.0 / 44100.0 - 0.125) * 0.8000000000000007 + 1.0},
    {7100.0, 0.5, 48000.0, (7100.0 / 48000.0 - 0.125) * 0.8000000000000007 + 1.0},
    {7700.0, 0.5, 96000.0, 1.0},
    {7700.0, 0.5, 192000.0, 1.0},
    {14000.0, 0.5, 48000.0, (14000.0 / 48000.0 - 0.25) * 2.7272727272727257 + 1.1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(Where(2, c.rate, c.f0));
    EXPECT_NEAR(SectionGainDb(2, c.f0, c.Q, 0.0, c.rate, c.f0), 0.0, 0.005) << "gain 1 at the centre";
    EXPECT_LT(SectionGainDb(2, c.f0, c.Q, 0.0, c.rate, c.f0 * 0.8), -0.1);
    EXPECT_LT(SectionGainDb(2, c.f0, c.Q, 0.0, c.rate, c.f0 * 1.2), -0.1);

    const double w0 = 2.0 * kPi * c.f0 / c.rate;
    const double Dw = 2.0 * std::atan(std::sin(w0 / 2.0) / c.Q) * c.k;
    const double g1 = std::sqrt(Dw * Dw * kPi * kPi / (Sq(w0 * w0 - kPi * kPi) + Dw * Dw * kPi * kPi));
    BiQuad_Filter s;
    s.Init(2, c.f0, c.Q, 0.0, c.rate);
    double y = 0.0;
    for (int i = 0; i < 20000; ++i) y = s.Process(i % 2 ? -1.0 : 1.0);
    EXPECT_NEAR(std::fabs(y), g1, 1e-6 * g1 + 1e-12) << "gain G1 at half the rate";
  }
}

TEST(BiQuadSection, CoefficientsAreTheStoredValuesToTheLastBit) {
  // The band-pass design in every bracket of its bandwidth correction and for a centre above
  // half the rate, and one section of every other design type as the curves use them:
  // b0, b1, b2 over a0, a1, a2 as designed (not normalised), to the last bit.
  struct Case {
    int type;
    double f0, Q, gainDb, rate;
    double coefficients[6];
  };
  // clang-format off
  const Case cases[] = {
    {2, 7700, 0.5, 0, 192000,  // r 0.040: no correction
     {0.31950917882390822, -0.24638625990736981, -0.07312291891653841,
      1, -1.5560256762457536, 0.60613720441162311}},
    {2, 7700, 0.5, 0, 96000,  // r > 0.125
     {0.4968890878593431, -0.37337084502865203, -0.12351824283069102,
      1, -1.2085956669118838, 0.37235080063189274}},
    {2, 7100, 0.5, 0, 32000,  // r > 0.125
     {0.67057371418124978, -0.39691631925851245, -0.27365739492273738,
      1, -0.28885917146658691, 0.0054954191370648938}},
    {2, 7100, 0.5, 0, 44100,  // r > 0.125
     {0.64092255369036322, -0.43338368789651832, -0.20753886579384484,
      1, -0.64773206113264314, 0.12048446214509785}},
    {2, 7100, 0.5, 0, 48000,  // r > 0.125
     {0.62756144437374106, -0.43414231067862291, -0.19341913369511818,
      1, -0.73203552204960798, 0.15232489505794181}},
    {2, 12500, 0.5, 0, 48000,  // r > 0.25
     {0.66340836579444407, -0.37033618039503369, -0.29307218539941038,
      1, -0.094386039611672204, -0.022757309904690347}},
    {2, 14400, 0.5, 0, 48000,  // r > 0.294
     {0.76648011832318963, -0.23304571526495463, -0.53343440305823486,
      1, 0.063719263279234412, -0.33041164692032238}},
    {2, 14750, 0.5, 0, 48000,  // r > 0.306
     {0.75114960748320803, -0.22987117826877188, -0.52127842921443623,
      1, 0.098101649000336466, -0.30571626993721285}},
    {2, 16000, 0.5, 0, 48000,  // r > 0.312
     {0.70988054583832327, -0.20541094872990937, -0.50446959710841388,
      1, 0.22363279052757015, -0.25355109862470038}},
    {2, 19000, 0.5, 0, 48000,  // r > 0.375
     {0.62096797397769798, -0.12864941731144366, -0.49231855666625429,
      1, 0.54038106880109105, -0.1569389528574362}},
    {2, 22000, 0.5, 0, 48000,  // r > 0.45
     {0.56654119016179527, -0.050458189160338639, -0.51608300100145665,
      1, 0.78342164271241943, -0.11158417913348055}},
    {2, 30000, 0.5, 0, 48000,  // moved to 23999 Hz
     {0.52252084758721362, -2.5950193764744522e-05, -0.52249489739344901,
      1, 0.95490864537045594, -0.045039454241369674}},
    {0, 239, 0.29, 0, 48000,  // high-pass of the A curve
     {0.99975533173066544, -1.9995106634613309, 0.99975533173066544,
      1.0539309029424, -1.9990213269226618, 0.94606909705760001}},
    {1, 10800, 0.82, 0, 48000,  // low-pass at twice the rate, M curve
     {0.11979701719998453, 0.23959403439996907, 0.11979701719998453,
      1.3960049075184049, -1.5208119312000619, 0.60399509248159522}},
    {4, 30, 0.6, 2, 48000,  // low shelf of the A curve
     {2.2518166731368265, -4.4880371001080697, 2.2362592553456739,
      2.2509687493668236, -4.488041093058226, 2.2371031861655202}},
    {5, 19000, 0.64, 8, 48000,  // high shelf, M curve
     {5.2592194696374888, 4.6464011201315074, 1.4634734130509146,
      4.2463970865062581, 5.2712536819924249, 1.8514432343212275}},
    {6, 12300, 0.7, -6, 48000,  // high shelf of type 6, M curve
     {2.0675401914829887, 0.50845778054439972, 0.36696044975848474,
      2.8975461560927642, -0.45000115758892678, 0.49541342328203575}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(Where(c.type, c.rate, c.f0));
    BiQuad_Filter s;
    s.Init(c.type, c.f0, c.Q, c.gainDb, c.rate);
    const double got[6] = {s.mB0, s.mB1, s.mB2, s.mA0, s.mA1, s.mA2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.coefficients[i]) << "coefficient " << i;
  }
}

TEST(BiQuadSection, ShelvesReachTheirGainAndZeroDbShelvesPass) {
  struct Case {
    int type;
    double f0, Q, g, rate, fLow, fHigh;
  };
  // clang-format off
  const Case cases[] = {
    {4, 30.0, 0.6, 2.0, 48000.0, 1.0, 2000.0},    // low shelf: g far below f0, 0 far above
    {4, 10.0, 0.6, -4.0, 44100.0, 0.3, 1000.0},
    {5, 1000.0, 0.5, 8.0, 96000.0, 10.0, 40000.0}, // high shelf: 0 far below, g far above
    {6, 12300.0, 0.7, -6.0, 192000.0, 100.0, 95000.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(Where(c.type, c.rate, c.f0));
    const double low = c.type == 4 ? c.g : 0.0;
    const double high = c.type == 4 ? 0.0 : c.g;
    EXPECT_NEAR(SectionGainDb(c.type, c.f0, c.Q, c.g, c.rate, c.fLow), low, 0.05);
    EXPECT_NEAR(SectionGainDb(c.type, c.f0, c.Q, c.g, c.rate, c.fHigh), high, 0.05);
  }
  for (int type : {4, 5, 6}) {
    SCOPED_TRACE("0 dB shelf, type " + std::to_string(type));
    BiQuad_Filter s;
    s.Init(type, 20000.0, 0.5, 0.0, 48000.0);
    for (double x : Noise(1000, 3)) ASSERT_NEAR(s.Process(x), x, 1e-12);
  }
}

// ---------------------------------------------------------------------------
// Whole weighting filters

TEST(WeightingFilter, PassThroughTypesReturnTheInputBitForBit) {
  std::vector<double> x = Noise(1000, 11);
  x.insert(x.end(), {0.0, -0.0, 1e-310, -1e-300, 1.0, -1.0, 1e300});
  for (int type : {0, 7, 8, 100}) {
    SCOPED_TRACE("type " + std::to_string(type));
    W_Filter filter;
    filter.Init(type, 48000.0);
    EXPECT_TRUE(filter.PassesThrough());
    for (double v : x) {
      const double y = filter.Process(v);
      ASSERT_EQ(std::memcmp(&y, &v, sizeof y), 0) << "input " << v;
    }
  }
  for (int type = 1; type <= 6; ++type) {
    W_Filter filter;
    filter.Init(type, 48000.0);
    EXPECT_FALSE(filter.PassesThrough()) << "type " << type;
  }
}

TEST(WeightingFilter, CurvesAt48kHzMatchTheTabulatedMagnitudes) {
  // The table is rounded to 0.01 dB; the measurement itself is good to about 0.001 dB.
  for (int type = 1; type <= 6; ++type)
    for (int i = 0; i < 6; ++i) {
      const double f = kTablePoints[i];
      SCOPED_TRACE(Where(type, 48000.0, f));
      EXPECT_NEAR(WeightingGainDb(type, 48000.0, f), kTable48k[type - 1][i], 0.006);
    }
}

TEST(WeightingFilter, CurvesAtOtherRatesStayWithinTwoTenthsOfTheir48kHzShape) {
  for (double rate : {44100.0, 96000.0, 192000.0})
    for (int type = 1; type <= 6; ++type)
      for (int i = 0; i < 6; ++i) {
        const double f = kTablePoints[i];
        SCOPED_TRACE(Where(type, rate, f));
        EXPECT_NEAR(WeightingGainDb(type, rate, f), kTable48k[type - 1][i], 0.2);
      }
  // The largest differences: "Leq(M)" at 96 kHz.
  EXPECT_NEAR(WeightingGainDb(5, 96000.0, 1000.0), -5.89, 0.006);
  EXPECT_NEAR(WeightingGainDb(5, 96000.0, 10000.0), 2.01, 0.006);
}

TEST(WeightingFilter, FollowsTheStandardWeightingCurves) {
  // Each weighting against its standard curve over third-octave points. The bounds
  // are what the designs achieve (0.25 dB for A at 44.1 and 48 kHz, 0.26 for B,
  // 0.33 for C, 0.4 for M at 48 kHz); at the other rates A and B rise by up to
  // 0.06 dB more near 12.5 kHz. A wrong shelf, corner or normalisation moves the
  // curve by half a decibel or more somewhere in the band.
  struct Case {
    int type;
    double (*curve)(double);
    double offsetDb;
    double fromHz;
    double tolDb;
    std::vector<double> rates;
  };
  // clang-format off
  const Case cases[] = {
    {2, CurveA, 0.0, 63.0, 0.25, {44100.0, 48000.0}},
    {6, CurveA, 3.0, 63.0, 0.25, {44100.0, 48000.0}},
    {2, CurveA, 0.0, 63.0, 0.3, {88200.0, 96000.0, 176400.0, 192000.0}},
    {3, CurveB, 0.0, 31.5, 0.26, {48000.0}},
    {3, CurveB, 0.0, 31.5, 0.31, {44100.0, 88200.0, 96000.0, 192000.0}},
    {4, CurveC, 0.0, 20.0, 0.33, {44100.0, 48000.0, 96000.0, 192000.0}},
    {5, CurveM, 0.0, 20.0, 0.4, {48000.0}},
  };
  // clang-format on
  for (const Case& c : cases)
    for (double rate : c.rates)
      for (double f : kThirdOctaves) {
        if (f < c.fromHz) continue;
        SCOPED_TRACE(Where(c.type, rate, f));
        EXPECT_NEAR(WeightingGainDb(c.type, rate, f), c.curve(f) + c.offsetDb, c.tolDb);
      }
  // Below the A curve's range the low-frequency sections fall short: 1.4 dB at 20 Hz.
  EXPECT_NEAR(WeightingGainDb(2, 48000.0, 20.0) - CurveA(20.0), -1.42, 0.02);
}

TEST(WeightingFilter, KWeightingMatchesLibebur128) {
  // The K stages' high-pass numerator is Vh / a0, not 1, away from 48 kHz, which
  // lifts the whole curve by a constant up to 0.04 dB at 192 kHz. So the shape is
  // compared closely (relative to 1 kHz) and the level within 0.05 dB.
  const double norm = 20.0 * std::log10(0.9256568088074579);
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    const double at1k = WeightingGainDb(1, rate, 1000.0) - (LibEbur128KGainDb(rate, 1000.0) + norm);
    EXPECT_NEAR(at1k, 0.0, 0.05) << "rate " << rate;
    for (double f : {20.0, 31.5, 63.0, 100.0, 250.0, 500.0, 2000.0, 4000.0, 8000.0, 12500.0, 16000.0, 20000.0}) {
      SCOPED_TRACE(Where(1, rate, f));
      const double d = WeightingGainDb(1, rate, f) - (LibEbur128KGainDb(rate, f) + norm);
      EXPECT_NEAR(d - at1k, 0.0, 0.003);
    }
  }
}

TEST(WeightingFilter, APlus3IsTheACurveThreeDecibelsUp) {
  W_Filter a, a3;
  a.Init(2, 44100.0);
  a3.Init(6, 44100.0);
  const double ratio = 1.7762332682884383 / 1.257476854367659;
  EXPECT_NEAR(20.0 * std::log10(ratio), 3.0, 1e-9);
  for (double x : Noise(20000, 5)) {
    const double y = a.Process(x);
    ASSERT_NEAR(a3.Process(x), y * ratio, 1e-12 * (1.0 + std::fabs(y)));
  }
}

TEST(WeightingFilter, MCurveAbove192kHzUsesTheHighRateDesign) {
  // The "Leq(M)" designs end at 192 kHz; above it the 96 to 192 kHz designs hold,
  // so the filter never runs on what an earlier Init left behind.
  const std::vector<double> x = Noise(20000, 9);
  for (double rate : {192001.0, 200000.0, 384000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    W_Filter fresh, reused;
    fresh.Init(5, rate);
    reused.Init(5, 44100.0);
    for (double v : x) reused.Process(v);
    reused.Init(5, rate);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(fresh.Process(x[i]), reused.Process(x[i])) << "sample " << i;

    // The curve is that of the design at 192 kHz, which itself lies up to 0.53 dB
    // below the M curve at 10 kHz.
    for (double f : kThirdOctaves) {
      if (f > 10000.0) break;
      SCOPED_TRACE(Where(5, rate, f));
      const double g = WeightingGainDb(5, rate, f);
      EXPECT_NEAR(g, WeightingGainDb(5, 192000.0, f), 0.1);
      EXPECT_NEAR(g, CurveM(f), 0.55);
    }
  }
}

TEST(WeightingFilter, TypesAboveAllBracketsStayDesigned) {
  // At 200 kHz A, B, C and A+3 run with flat top shelves and stay close to 48 kHz.
  for (int type : {2, 3, 4, 6})
    for (int i = 0; i < 6; ++i) {
      const double f = kTablePoints[i];
      SCOPED_TRACE(Where(type, 200000.0, f));
      EXPECT_NEAR(WeightingGainDb(type, 200000.0, f), kTable48k[type - 1][i], 0.5);
    }
}

TEST(WeightingFilter, InitNeverCarriesHistoryAcrossTypesOrRates) {
  const std::vector<double> warm = Noise(5000, 21), x = Noise(5000, 22);
  const double rates[] = {32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 200000.0};
  for (int type = 0; type <= 7; ++type)
    for (double rate : rates) {
      SCOPED_TRACE(Where(type, rate, 0.0));
      W_Filter fresh, reused;
      fresh.Init(type, rate);
      // Every other type at another rate, each run on signal, then this one.
      for (int other = 1; other <= 6; ++other) {
        reused.Init(other, other % 2 ? 48000.0 : 96000.0);
        for (double v : warm) reused.Process(v);
      }
      reused.Init(type, rate);
      for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(fresh.Process(x[i]), reused.Process(x[i])) << "sample " << i;
    }
}

TEST(WeightingFilter, ClearStateKeepsTheDesignAndLeavesOnlyTheGuards) {
  const std::vector<double> warm = Noise(10000, 31), x = Noise(2000, 32);
  for (int type = 1; type <= 6; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    W_Filter fresh, cleared;
    fresh.Init(type, 48000.0);
    cleared.Init(type, 48000.0);
    for (double v : warm) cleared.Process(v);
    cleared.ClearState();

    // Silence after the clear: only the guards remain, never 0, never denormal. A
    // low corner lifts the output guard's DC level (the 15 Hz high-pass of C by
    // about 1/w^2, to some 3e-19), still some 360 dB below full scale.
    W_Filter silent = cleared;
    for (int i = 0; i < 96000; ++i) {
      const double y = silent.Process(0.0);
      ASSERT_NE(y, 0.0) << "sample " << i;
      ASSERT_LT(std::fabs(y), 1e-18) << "sample " << i;
      ASSERT_TRUE(std::isnormal(y)) << "sample " << i;
    }
    // And a signal after the clear runs exactly as through a fresh filter.
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(fresh.Process(x[i]), cleared.Process(x[i])) << "sample " << i;
  }
}

// Six filters of every type run over many frames with the channels side by side, on every
// vector unit, against each filter run sample by sample: bit for bit, at rates whose designs
// differ (sections at twice the rate among them), through silence and huge input.
TEST(WeightingFilter, ChannelsSideBySideEqualOneByOne) {
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> frames(6 * 3000);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = (i / 6 > 1000 && i / 6 < 1500) ? 0.0 : u(gen);
  frames[6 * 2000 + 1] = 1e100;
  frames[6 * 2001 + 4] = -1e30;
  for (VectorUnit unit : AvailableUnits())
    for (int type = 0; type <= 7; ++type)
      for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        SCOPED_TRACE("type " + std::to_string(type) + ", rate " + std::to_string(rate) + ", " + UnitName(unit));
        UnitInUse use(unit);
        W_Filter side[6], one[6];
        std::memset(static_cast<void*>(side), 0, sizeof side);  // the stages a type leaves alone
        std::memset(static_cast<void*>(one), 0, sizeof one);
        for (int k = 0; k < 6; ++k) {
          side[k].Init(type, rate);
          one[k].Init(type, rate);
        }
        std::vector<double> y(8 * 3000);
        for (int at = 0; at < 3000; at += 700) {
          const int n = std::min(700, 3000 - at);
          W_Filter::ProcessChannels(side, 0, 6, &frames[6 * at], n, &y[8 * at]);
        }
        for (int i = 0; i < 3000; ++i)
          for (int k = 0; k < 6; ++k) {
            const double want = one[k].Process(frames[6 * i + k]);
            ASSERT_EQ(std::memcmp(&y[8 * i + k], &want, sizeof want), 0)
                << "channel " << k << ", frame " << i << ": " << y[8 * i + k] << ", one by one " << want;
          }
        for (int k = 0; k < 6; ++k) {
          for (int j = 0; j < 6; ++j)
            EXPECT_EQ(std::memcmp(side[k].mSections[j].mState, one[k].mSections[j].mState, sizeof(double) * 12), 0)
                << "section " << j << " of channel " << k;
          EXPECT_EQ(std::memcmp(&side[k].mKShelf, &one[k].mKShelf, sizeof one[k].mKShelf), 0) << "channel " << k;
          EXPECT_EQ(std::memcmp(&side[k].mKHighPass, &one[k].mKHighPass, sizeof one[k].mKHighPass), 0);
        }
      }
}

// Filters of a run of channels only, as the RMS meter's sets take them: those channels as
// the filters one by one, bit for bit, on every vector unit; the other filters and outputs left
// as they were.
TEST(WeightingFilter, ARunOfChannelsEqualsOneByOneAndLeavesTheRest) {
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> frames(6 * 1000);
  for (double& x : frames) x = u(gen);
  struct Run {
    int first, count;
  };
  const Run runs[] = {{0, 1}, {1, 1}, {0, 2}, {0, 4}, {1, 5}, {0, 6}};
  const double kUntouched = -7.0;
  for (VectorUnit unit : AvailableUnits())
    for (int type = 0; type <= 6; ++type)
      for (double rate : {8000.0, 48000.0, 96000.0, 384000.0})
        for (const Run& r : runs) {
          SCOPED_TRACE("type " + std::to_string(type) + ", rate " + std::to_string(rate) + ", channels " +
                       std::to_string(r.first) + " + " + std::to_string(r.count) + ", " + UnitName(unit));
          UnitInUse use(unit);
          W_Filter side[6], one[6], fresh;
          std::memset(static_cast<void*>(side), 0, sizeof side);
          std::memset(static_cast<void*>(one), 0, sizeof one);
          std::memset(static_cast<void*>(&fresh), 0, sizeof fresh);
          fresh.Init(type, rate);
          for (int k = 0; k < 6; ++k) {
            side[k].Init(type, rate);
            one[k].Init(type, rate);
          }
          std::vector<double> y(8 * 1000, kUntouched);
          for (int at = 0; at < 1000; at += 300)
            W_Filter::ProcessChannels(side, r.first, r.count, &frames[6 * at], std::min(300, 1000 - at), &y[8 * at]);
          for (int k = 0; k < 6; ++k) {
            const bool in = k >= r.first && k < r.first + r.count;
            for (int i = 0; i < 1000; ++i) {
              const double want = in ? one[k].Process(frames[6 * i + k]) : kUntouched;
              ASSERT_EQ(std::memcmp(&y[8 * i + k], &want, sizeof want), 0) << "channel " << k << ", frame " << i;
            }
            const W_Filter& expected = in ? one[k] : fresh;
            EXPECT_EQ(std::memcmp(&side[k], &expected, sizeof expected), 0) << "channel " << k;
          }
        }
}
