// The relative gates a hair either side of their level below the ungated loudness, and the EBU
// meter's K-weighting after a long silence. Only through what the integrators and the meter
// offer their users: Init, Process and the readings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ebu_test_support.h"

using namespace ebutest;

namespace {

// The mean square of a block that lies `below` LU under the ungated loudness of the store it
// joins: n blocks at `level`, and itself.
double BlockBelowUngated(int n, double level, double below) {
  const double loud = MeanSquareOf(level);
  double q = MeanSquareOf(level - below);
  for (int i = 0; i < 60; ++i) q = MeanSquareOf(Lufs((n * loud + q) / (n + 1)) - below);
  return q;
}

double UngatedWith(int n, double level, double q) { return Lufs((n * MeanSquareOf(level) + q) / (n + 1)); }

struct GateCase {
  double below;  // LU under the ungated loudness
  bool passes;
};

// Nine blocks at -20 LUFS and one quiet block: within 10 LU of the ungated level it counts.
TEST(RelativeGateEdges, IntegratedLoudnessGateTenLUBelowTheUngatedLevel) {
  for (const GateCase& c : {GateCase{9.9, true}, GateCase{10.1, false}}) {
    SCOPED_TRACE(c.below);
    const double q = BlockBelowUngated(9, -20.0, c.below);
    ASSERT_NEAR(Lufs(q) - UngatedWith(9, -20.0, q), -c.below, 1e-9) << "the block lies where the case says";
    RMSInt il;
    il.Init(100);
    for (int i = 0; i < 9; ++i) il.Process(MeanSquareOf(-20.0));
    il.Process(q);
    if (c.passes) {
      EXPECT_NEAR(il.mLoudness, UngatedWith(9, -20.0, q), 1e-9) << "every block counts";
      EXPECT_LT(il.mLoudness, -20.3);
    } else {
      EXPECT_NEAR(il.mLoudness, -20.0, 1e-9) << "only the loud blocks count";
    }
  }
}

// Four blocks at -20 LUFS and one quiet block: within 20 LU of the ungated level it is the
// range's low percentile (of five blocks, the lowest), else the range is that of equal blocks.
TEST(RelativeGateEdges, LoudnessRangeGateTwentyLUBelowTheUngatedLevel) {
  for (const GateCase& c : {GateCase{19.9, true}, GateCase{20.1, false}}) {
    SCOPED_TRACE(c.below);
    const double q = BlockBelowUngated(4, -20.0, c.below);
    ASSERT_NEAR(Lufs(q) - UngatedWith(4, -20.0, q), -c.below, 1e-9) << "the block lies where the case says";
    LRA range;
    range.Init(100);
    for (int i = 0; i < 4; ++i) range.Process(MeanSquareOf(-20.0));
    range.Process(q);
    if (c.passes)
      EXPECT_NEAR(range.mRange, -20.0 - Lufs(q), 1e-9) << "from the quiet block to the loud ones";
    else
      EXPECT_NEAR(range.mRange, 0.0, 1e-9) << "the quiet block is left out";
  }
}

// After a tone, a long silence: without the guards the K stages would decay into subnormal
// numbers within seconds (slow on every sample); they must stay zero or normal throughout.
TEST(KWeightingEdges, StagesStayFreeOfSubnormalsInALongSilence) {
  const double rate = 48000.0;
  auto m = MakeMeter(rate);
  const double x[6] = {0.5, -0.4, 0.3, 0.2, -0.6, 0.1};
  for (int n = 0; n < 4800; ++n) {
    const double s = std::sin(2.0 * M_PI * 997.0 * n / rate);
    const double f[6] = {x[0] * s, x[1] * s, x[2] * s, x[3] * s, x[4] * s, x[5] * s};
    Feed(*m, f, EBU_CH_5_1);
  }
  auto subnormal = [](double v) { return std::fpclassify(v) == FP_SUBNORMAL; };
  const double silence[6] = {};
  for (int second = 1; second <= 20; ++second) {
    for (int n = 0; n < static_cast<int>(rate); ++n) Feed(*m, silence, EBU_CH_5_1);
    for (int c = 0; c < 6; ++c) {
      for (const KFilterStage* k : {&m->mKShelf[c], &m->mKHighPass[c]}) {
        SCOPED_TRACE(testing::Message() << "second " << second << ", channel " << c + 1);
        ASSERT_FALSE(subnormal(k->x1) || subnormal(k->x2) || subnormal(k->y1) || subnormal(k->y2));
      }
    }
  }
}

}  // namespace
