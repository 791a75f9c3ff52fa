// The readouts as the editor shows them, at their edges: rounding at a tenth, the -144 and -70
// floors, "---" before data, the reference, units, and what the meter keeps as shown.
#include <functional>
#include <string>

#include "LoudnessMath.h"
#include "Vexlora3Readings.h"
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

std::string Text(const ShownReading& r) {
  char text[20];
  FormatShown(r, text, sizeof(text));
  return text;
}

// Stands in for a measurement without playing audio. The count is what ends the "---": the row "IL
// before data" stores a loudness alone and still shows none.
void HoldBlocks(RMSInt& integrated, double lufs) {
  integrated.mCount.store(1);
  integrated.mLoudness.store(lufs);
}

// Takes a mean square, not decibels, so callers convert with LoudnessToMeanSquare. Without the
// full flag the readout stays at "---", whatever the value.
void FillMomentary(EBUMM6& m, double meanSquare) {
  m.mMomentary.mFull.store(1);
  m.mMomentary.mValue.store(meanSquare);
}

class Readings : public ::testing::Test {
 protected:
  // Built before the test body runs and destroyed after it, so it outlives the plug-in that the
  // body holds in a local.
  UserFolder mFolder;
};

TEST_F(Readings, TableAtTheEdges) {
  struct Row {
    const char* what;
    int param;
    // Puts the state straight into the meters and the plug-in's own members, with no audio played
    // and no parameter changed.
    std::function<void(Vexlora3&)> set;
    const char* text;
    const char* unit;
  };
  // A tie at half a tenth rounds upwards: -23.05 shows as -23.0, -0.25 as -0.2 and 7.25 as 7.3.
  // The last bit matters, because the next double below -23.05 already shows as -23.1.
  const double exact2305 = LoudnessToMeanSquare(-23.05);  // reads -23.05 to the last bit
  // clang-format off
  const std::vector<Row> rows = {
      // EBU integrated loudness: "---" before its first block, then the -70 floor.
      {"IL before data", PARAM_OUT_EBU_IL, [](Vexlora3& p) { p.mEBUMeter->mIntegrated.mLoudness.store(-23.0); },
       "---", "LUFS"},
      {"IL -23.05", PARAM_OUT_EBU_IL, [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, -23.05); },
       "-23.0", "LUFS"},
      {"IL just above -23.05", PARAM_OUT_EBU_IL,
       [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, std::nextafter(-23.05, 0.0)); }, "-23.0", "LUFS"},
      {"IL just below -23.05", PARAM_OUT_EBU_IL,
       [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, std::nextafter(-23.05, -100.0)); }, "-23.1", "LUFS"},
      {"IL -0.25", PARAM_OUT_EBU_IL, [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, -0.25); },
       "-0.2", "LUFS"},
      {"IL at the gate", PARAM_OUT_EBU_IL, [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, -70.0); },
       "-inf", "LUFS"},
      {"IL rounds to the gate", PARAM_OUT_EBU_IL, [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, -70.04); },
       "-inf", "LUFS"},
      {"IL rounds above the gate", PARAM_OUT_EBU_IL,
       [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, -69.95); }, "-69.9", "LUFS"},
      {"IL start value with data", PARAM_OUT_EBU_IL, [](Vexlora3& p) { HoldBlocks(p.mEBUMeter->mIntegrated, -141.0); },
       "-inf", "LUFS"},
      // EBU windows: "---" until full, then the -144 floor.
      {"ML before full", PARAM_OUT_EBU_ML, [](Vexlora3& p) { p.mEBUMeter->mMomentary.mValue.store(0.01); },
       "---", "LUFS"},
      {"ML -23.05", PARAM_OUT_EBU_ML, [=](Vexlora3& p) { FillMomentary(*p.mEBUMeter, exact2305); },
       "-23.0", "LUFS"},
      {"ML at the silence floor", PARAM_OUT_EBU_ML,
       [](Vexlora3& p) { FillMomentary(*p.mEBUMeter, SILENCE_MEAN_SQUARE); }, "-inf", "LUFS"},
      {"ML just above the silence floor", PARAM_OUT_EBU_ML,
       [](Vexlora3& p) { FillMomentary(*p.mEBUMeter, std::nextafter(SILENCE_MEAN_SQUARE, 1.0)); }, "-inf", "LUFS"},
      {"ML of no number", PARAM_OUT_EBU_ML,
       [](Vexlora3& p) { FillMomentary(*p.mEBUMeter, std::nan("")); }, "-inf", "LUFS"},
      {"ML 0.1 LU above silence", PARAM_OUT_EBU_ML,
       [](Vexlora3& p) { FillMomentary(*p.mEBUMeter, LoudnessToMeanSquare(-143.9)); }, "-143.9", "LUFS"},
      {"SL Max relative to -23", PARAM_OUT_EBU_SL_MAX,
       [](Vexlora3& p) {
         // Makes the readout relative to the reference of -23: the maximum of -20.04 rounds to
         // -20.0, and -20.0 less -23.0 gives 3.0, in LU instead of LUFS.
         p.mEBUOffset = 1;
         p.mEBUMeter->mShortTerm.mFull.store(1);
         p.mEBUMeter->mShortTerm.mMax.store(LoudnessToMeanSquare(-20.04));
       },
       "3.0", "LU"},
      {"LRA before data", PARAM_OUT_EBU_LRA, [](Vexlora3&) {}, "---", "LU"},
      {"LRA of one block", PARAM_OUT_EBU_LRA, [](Vexlora3& p) { p.mEBUMeter->mRange.mCount.store(1); }, "0.0", "LU"},
      {"LRA never relative", PARAM_OUT_EBU_LRA,
       [](Vexlora3& p) {
         // The offset is on, yet the range must ignore it; less the reference of -23 it would read
         // about 30.3.
         p.mEBUOffset = 1;
         // The block count stays untouched here, so a wrapped range counts as data by itself, just
         // as a count of 1 does in the row "LRA of one block".
         p.mEBUMeter->mRange.mWrapped.store(1);
         p.mEBUMeter->mRange.mRange.store(7.25);
       },
       "7.3", "LU"},
      {"EBU TP without signal", PARAM_OUT_EBU_TP_MAX, [](Vexlora3&) {}, "-inf", "dBTP"},
      {"EBU TP at full scale", PARAM_OUT_EBU_TP_MAX,
       [](Vexlora3& p) { p.mEBUMeter->mTruePeak[4].mMaxPeak.store(1.0); }, "0.0", "dBTP"},
      // RMS levels: "-inf" only without signal, whatever the reference, offset or mode.
      {"RMS IL -130 dBFS, reference -18", PARAM_OUT_RMS_IL,
       [](Vexlora3& p) { p.mRMSMeter->mLongTermMS.store(std::pow(10.0, -13.0)); }, "-130.0", "dBFS"},
      {"RMS IL -125.9 dBFS, reference -18", PARAM_OUT_RMS_IL,
       [](Vexlora3& p) { p.mRMSMeter->mLongTermMS.store(std::pow(10.0, -12.59)); }, "-125.9", "dBFS"},
      {"RMS IL 0.1 dB above silence", PARAM_OUT_RMS_IL,
       [](Vexlora3& p) { p.mRMSMeter->mLongTermMS.store(std::pow(10.0, -14.39)); }, "-143.9", "dBFS"},
      {"RMS IL without signal, reference +10", PARAM_OUT_RMS_IL, [](Vexlora3& p) { p.mRMSRefLevel = 10.0; },
       "-inf", "dBFS"},
      {"RMS ML without signal, AVG+3, reference +10, relative", PARAM_OUT_RMS_ML,
       [](Vexlora3& p) {
         // With these three settings the level of silence is no longer -144, so comparing the
         // final figure with the floor would not tell silence. The readout must still be "-inf",
         // and only its unit turns relative.
         p.mRMSRefLevel = 10.0;
         p.mRMSOffset = 1;
         p.mRMSMeter->mLevelOffsetDb.store(3.0);
       },
       "-inf", "dB"},
      {"RMS IL relative to -18", PARAM_OUT_RMS_IL,
       [](Vexlora3& p) {
         // A mean square of 0.01 is -20 dB, and less the reference of -18 that gives -2.0.
         p.mRMSOffset = 1;
         p.mRMSMeter->mLongTermMS.store(0.01);
       },
       "-2.0", "dB"},
      {"RMS ML Max with AVG+3", PARAM_OUT_RMS_ML_MAX,
       [](Vexlora3& p) {
         // The offset is added to the measured level: 0.01 is -20 dB, lifted by 3 to -17.0.
         p.mRMSMeter->mLevelOffsetDb.store(3.0);
         p.mRMSMeter->mMomentaryMaxMS.store(0.01);
       },
       "-17.0", "dBFS"},
      {"RMS peak never relative", PARAM_OUT_RMS_PEAK_MAX,
       [](Vexlora3& p) {
         // The peak is an amplitude, so 0.5 is 20 * log10(0.5), about -6.02 dB. Were the offset
         // applied, the reference of -18 would turn it into 12.0.
         p.mRMSOffset = 1;
         p.mRMSMeter->mPeakMax.store(0.5);
       },
       "-6.0", "dBFS"},
      {"RMS peak without signal", PARAM_OUT_RMS_PEAK_MAX, [](Vexlora3&) {}, "-inf", "dBFS"},
      {"RMS TP", PARAM_OUT_RMS_TP_MAX, [](Vexlora3& p) { p.mRMSMeter->mTruePeak[1].mMaxPeak.store(2.0); },
       "6.0", "dBTP"},
      {"crest without signal", PARAM_OUT_RMS_CREST, [](Vexlora3&) {}, "0.0", "dB"},
      {"crest of a sine", PARAM_OUT_RMS_CREST,
       [](Vexlora3& p) {
         // A full-scale sine has a mean square of 0.5, about -3.01 dB, and a peak of 1.0, which is
         // 0 dB. The crest is the difference, 3.0.
         p.mRMSMeter->mLongTermMS.store(0.5);
         p.mRMSMeter->mPeakMax.store(1.0);
       },
       "3.0", "dB"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new plug-in for each row, so that an offset, reference or level set by one row cannot
    // reach the next.
    auto plug = NewPlug();
    row.set(*plug);
    const ShownReading r = ReadShown(*plug, row.param);
    EXPECT_EQ(r.param, row.param);
    EXPECT_EQ(Text(r), row.text);
    EXPECT_STREQ(r.unit, row.unit);
  }
}

TEST_F(Readings, ValueIsTheLevelLessTheReferenceWhereTheReadoutIsRelative) {
  auto plug = NewPlug();
  plug->mEBUOffset = 1;
  plug->mEBURefLevel = -23.0;
  HoldBlocks(plug->mEBUMeter->mIntegrated, -20.04);
  const ShownReading il = ReadShown(*plug, PARAM_OUT_EBU_IL);
  EXPECT_EQ(il.level, -20.0);
  // The reference is taken from the rounded level, so the value is exactly 3.0 and not 2.96.
  EXPECT_EQ(il.value, -20.0 - -23.0);

  // The EBU true peak is shown and sent as measured, and matched to a gain rounded.
  plug->mEBUMeter->mTruePeak[0].mMaxPeak.store(std::pow(10.0, -1.04 / 20.0));
  const ShownReading tp = ReadShown(*plug, PARAM_OUT_EBU_TP_MAX);
  // The EBU offset is still on, so this also shows that the true peak is not made relative. The
  // tolerance covers the way through pow and the logarithm.
  EXPECT_NEAR(tp.value, -1.04, 1e-12);
  EXPECT_EQ(tp.level, -1.0);

  // Without data the integrated loudness still has a value for its OUT parameter (-141, sent
  // as its bottom), but no signal to match a gain to.
  plug->OnParamChange(CMD_RESET_METERS);
  // The reset takes back the block held above, but the offset and the reference stay, so the value
  // is -141 less -23, which is -118.
  const ShownReading empty = ReadShown(*plug, PARAM_OUT_EBU_IL);
  EXPECT_FALSE(empty.hasData);
  EXPECT_FALSE(empty.hasSignal);
  EXPECT_EQ(empty.value, -141.0 - -23.0);
}

TEST_F(Readings, SignalIsJudgedBeforeTheLevelOffset) {
  auto plug = NewPlug();
  RMSMM6& m = *plug->mRMSMeter;
  m.mLevelOffsetDb.store(3.0);
  const ShownReading silent = ReadShown(*plug, PARAM_OUT_RMS_IL);
  // Silence at -144 plus 3 gives -141, above the floor. Judged after the offset, it would pass for
  // a signal.
  EXPECT_EQ(silent.level, -141.0) << "-144 lifted by the AVG+3 offset";
  EXPECT_FALSE(silent.hasSignal);
  // This is -143.9 dB before the offset, a tenth above the floor, and enough to count as signal.
  m.mLongTermMS.store(std::pow(10.0, -14.39));
  EXPECT_TRUE(ReadShown(*plug, PARAM_OUT_RMS_IL).hasSignal);
}

TEST_F(Readings, TheActiveTypeGivesItsReadoutsInOutParameterOrder) {
  auto plug = NewPlug();
  // Spelled as numbers, so a shift in the parameter numbering fails here instead of passing
  // unseen.
  const int rms[] = {12, 13, 14, 15, 16, 17};
  const int ebu[] = {22, 23, 24, 25, 26, 27, 28};
  ShownReadings shown = ReadActiveShown(*plug);
  // Ends the test on a wrong count, before the loop reads items that were not filled.
  ASSERT_EQ(shown.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shown.items[i].param, rms[i]);
  SetPlain(plug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  shown = ReadActiveShown(*plug);
  ASSERT_EQ(shown.count, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shown.items[i].param, ebu[i]);
  // Written to the member directly, past the parameter; 2 is neither the RMS type (0) nor the EBU
  // type (1).
  plug->mMeterType = 2;
  EXPECT_EQ(ReadActiveShown(*plug).count, 0) << "a type without meter shows nothing";
  EXPECT_EQ(ReadShown(*plug, PARAM_EBU_GAIN).param, -1) << "no readout for a setting";
}

TEST_F(Readings, KeptLevelsAreTheOnesTheMeterStoresAsShown) {
  auto plug = NewPlug();
  EBUMM6& m = *plug->mEBUMeter;
  // With the offset on, the momentary readout shows 0.0 while its level is -23.0, so the check
  // below can tell which of the two is kept.
  plug->mEBUOffset = 1;
  // KeepShown gets only the active type's readouts, so the EBU type has to be chosen before the
  // EBU meter can receive its levels.
  SetPlain(plug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  FillMomentary(m, LoudnessToMeanSquare(-23.05));
  m.mMomentary.mMax.store(LoudnessToMeanSquare(-18.26));
  KeepShown(ReadActiveShown(*plug));
  EXPECT_EQ(Relaxed(m.mMomentary.mValueDb), -23.0) << "kept before the reference";
  // -18.26 is rounded to the tenth that the readout shows, so the meter keeps -18.3 and not the
  // measured maximum.
  EXPECT_EQ(Relaxed(m.mMomentary.mMaxDb), -18.3);
  // Nothing filled the short-term window, so the level kept for it is the silence floor.
  EXPECT_EQ(Relaxed(m.mShortTerm.mValueDb), SILENCE_DB);
}

}  // namespace
