// The arithmetic every readout shares, at its edges: rounding to a tenth, the silence floors
// of levels and loudness, and the gain of a dB value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "LoudnessMath.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ReadoutMath, RoundsToATenthWithHalvesUpAlsoBelowZero) {
  struct Row {
    double x;
    double want;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {-23.05, -23.0},                            // a half: up
      {std::nextafter(-23.05, 0.0), -23.0},       // just above
      {std::nextafter(-23.05, -100.0), -23.1},    // just below
      {-23.04, -23.0},
      {-23.06, -23.1},
      {-0.25, -0.2},                              // floor(10 x + 0.5) / 10, not away from zero
      {-0.15, -0.1},
      {-0.05, 0.0},
      {0.05, 0.1},
      {0.25, 0.3},
      {23.05, 23.1},
      {-144.05, -144.0},
      {-144.0, -144.0},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(RoundToTenth(r.x), r.want);
    EXPECT_EQ(RoundToTenth(RoundToTenth(r.x)), r.want) << "a rounded reading stays as it is";
  }
  EXPECT_FALSE(std::signbit(RoundToTenth(-0.05))) << "no negative zero to print as -0.0";
}

TEST(ReadoutMath, LevelsFloorAtTheSilenceAmplitude) {
  EXPECT_EQ(AmplitudeToDb(SILENCE_AMPLITUDE), SILENCE_DB);
  EXPECT_EQ(AmplitudeToDb(0.0), SILENCE_DB);
  EXPECT_EQ(AmplitudeToDb(-1.0), SILENCE_DB);
  EXPECT_EQ(AmplitudeToDb(kNaN), SILENCE_DB);
  // Just above the floor the level lies a hair below -144 and still reads -144.0.
  const double aboveFloor = AmplitudeToDb(std::nextafter(SILENCE_AMPLITUDE, 1.0));
  EXPECT_LT(aboveFloor, SILENCE_DB);
  EXPECT_GT(aboveFloor, SILENCE_DB - 0.01);
  EXPECT_EQ(RoundToTenth(aboveFloor), SILENCE_DB);
  EXPECT_EQ(AmplitudeToDb(1.0), 0.0);
  EXPECT_NEAR(AmplitudeToDb(0.5), 20.0 * std::log10(0.5), 1e-12);
  EXPECT_EQ(AmplitudeToDb(kInf), kInf);
}

TEST(ReadoutMath, LoudnessFloorsAtTheSilenceMeanSquare) {
  EXPECT_EQ(MeanSquareToLoudness(SILENCE_MEAN_SQUARE), SILENCE_DB);
  EXPECT_EQ(MeanSquareToLoudness(-SILENCE_MEAN_SQUARE), SILENCE_DB);
  EXPECT_EQ(MeanSquareToLoudness(0.0), SILENCE_DB);
  EXPECT_TRUE(std::isnan(MeanSquareToLoudness(kNaN)));
  EXPECT_LT(MeanSquareToLoudness(std::nextafter(SILENCE_MEAN_SQUARE, 1.0)), SILENCE_DB);
  EXPECT_EQ(MeanSquareToLoudness(1.0), -0.691);
  // The factor is 10 / ln 10 cut to ten digits: a few 1e-10 LU from the exact 10 log10.
  EXPECT_NEAR(MeanSquareToLoudness(0.01), -20.691, 1e-8);
  EXPECT_NE(MeanSquareToLoudness(0.01), 10.0 * std::log10(0.01) - 0.691);
  for (double lufs : {-70.0, -23.05, -23.0, -0.691, 3.0}) {
    SCOPED_TRACE(lufs);
    EXPECT_NEAR(MeanSquareToLoudness(LoudnessToMeanSquare(lufs)), lufs, 1e-12);
  }
  EXPECT_EQ(MeanSquareToLoudness(LoudnessToMeanSquare(-23.05)), -23.05);
}

TEST(ReadoutMath, GainOfDbMutesAtSilence) {
  EXPECT_EQ(DbToGain(SILENCE_DB), 0.0);
  EXPECT_EQ(DbToGain(-kInf), 0.0);
  EXPECT_EQ(DbToGain(kNaN), 0.0);
  EXPECT_GT(DbToGain(std::nextafter(SILENCE_DB, 0.0)), 0.0);
  EXPECT_EQ(DbToGain(0.0), 1.0);
  EXPECT_NEAR(DbToGain(20.0), 10.0, 1e-12);
  EXPECT_NEAR(DbToGain(-6.0), std::pow(10.0, -6.0 / 20.0), 1e-15);
}

}  // namespace
