// The parameter table, its defaults, and "default.fxp" becoming the defaults at construction.
#include <cstring>

#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// Expected values for one parameter, compared field by field with the plug-in's IParam. Rows
// without display texts leave texts empty, and the test then expects a text count of 0. A shape of
// 1.0 appears in every row but "RMS Window".
struct ParamRow {
  int idx;
  const char* name;
  int kind;
  double min, max, step, def;
  const char* label;
  std::vector<const char*> texts;
  double shape;
  bool restore;
};

// Indices, names and ranges are spelled out as literals rather than taken from the plug-in, so a
// renumbered or renamed parameter shows up as a mismatch. In an enum row max is the number of
// texts minus one: "RMS Channel Config" has five texts and runs from 0 to 4. A new parameter needs
// its own row here, because the tests walk these rows and not the plug-in's list.
std::vector<ParamRow> Table() {
  const int Dk = PARAM_KIND_DOUBLE, Ik = PARAM_KIND_INT, Ek = PARAM_KIND_ENUM;
  return {
      {0, "GUI Scale", Dk, 1, 3, 0.1, 1.0, "", {}, 1.0, false},
      {1, "GUI Layout", Ik, 0, 1, 1, 1, "", {}, 1.0, false},
      {2, "Type", Ek, 0, 1, 1, 0, "", {"RMS", "EBU"}, 1.0, true},
      {3, "Sync", Ik, 0, 1, 1, 0, "", {}, 1.0, false},
      {4, "WriteAutomationData", Ik, 0, 1, 1, 0, "", {}, 1.0, false},
      {5, "RMS Channel Config", Ek, 0, 4, 1, 0, "", {"Stereo", "Left", "Right", "4 Ch.", "6 Ch."}, 1.0, true},
      {6, "RMS Gain", Dk, -60, 60, 0.1, 0.0, "dB", {}, 1.0, true},
      {7, "RMS RefLevel", Dk, -120, 120, 0.1, -18.0, "dBFS", {}, 1.0, true},
      {8, "RMS Meter Mode", Ek, 0, 2, 1, 0, "", {"SUM", "AVG+3", "AVG"}, 1.0, true},
      {9, "RMS Window", Dk, 10, 10000, 1, 600.0, "ms", {}, 2.5, true},
      {10, "RMS Offset", Ik, 0, 1, 1, 0, "", {}, 1.0, true},
      {11,
       "RMS Weighting Filer Mode",
       Ek,
       0,
       6,
       1,
       0,
       "",
       {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"},
       1.0,
       true},
      {12, "OUT:RMS IL", Dk, -144, 24, 0.1, -144, "dBFS", {}, 1.0, false},
      {13, "OUT:RMS ML", Dk, -144, 24, 0.1, -144, "dBFS", {}, 1.0, false},
      {14, "OUT:RMS ML Max", Dk, -144, 24, 0.1, -144, "dBFS", {}, 1.0, false},
      {15, "OUT:RMS Peak Max", Dk, -144, 24, 0.1, -144, "dBFS", {}, 1.0, false},
      {16, "OUT:RMS TP Max", Dk, -144, 24, 0.1, -144, "dBFS", {}, 1.0, false},
      {17, "OUT:RMS Crest", Dk, 0, 144, 0.1, 0, "dB", {}, 1.0, false},
      {18, "EBU Channel Config", Ek, 0, 4, 1, 1, "", {"1.0", "2.0", "4.0", "4.1", "5.1"}, 1.0, true},
      {19, "EBU Gain", Dk, -60, 60, 0.1, 0.0, "LU", {}, 1.0, true},
      {20, "EBU RefLevel", Dk, -60, 12, 0.1, -23.0, "LUFS", {}, 1.0, true},
      {21, "EBU Offset", Ik, 0, 1, 1, 0, "", {}, 1.0, true},
      {22, "OUT:EBU IL", Dk, -70, 24, 0.1, -70, "LUFS", {}, 1.0, false},
      {23, "OUT:EBU ML", Dk, -144, 24, 0.1, -144, "LUFS", {}, 1.0, false},
      {24, "OUT:EBU ML Max", Dk, -144, 24, 0.1, -144, "LUFS", {}, 1.0, false},
      {25, "OUT:EBU SL", Dk, -144, 24, 0.1, -144, "LUFS", {}, 1.0, false},
      {26, "OUT:EBU SL Max", Dk, -144, 24, 0.1, -144, "LUFS", {}, 1.0, false},
      {27, "OUT:EBU TP Max", Dk, -144, 24, 0.1, -144, "dBFS", {}, 1.0, false},
      {28, "OUT:EBU LRA", Dk, 0, 144, 0.1, 0, "LU", {}, 1.0, false},
  };
}

// The folder is a fixture member, so it exists before a test body builds its first plug-in and is
// destroyed after the plug-ins held by that body.
class MeterParameters : public ::testing::Test {
 protected:
  UserFolder mFolder;
};

TEST_F(MeterParameters, TableHoldsEveryParameterAsTheHostAndPresetsSeeIt) {
  auto plug = NewPlug();
  // Stops the test on a wrong count, before the rows are used to index into the plug-in.
  ASSERT_EQ(plug->GetNParams(), PARAM_COUNT);
  for (const ParamRow& row : Table()) {
    SCOPED_TRACE(row.name);
    const IParam* p = plug->GetParam(row.idx);
    EXPECT_STREQ(p->mName, row.name);
    EXPECT_EQ(p->mKind, row.kind);
    EXPECT_EQ(p->mMin, row.min);
    EXPECT_EQ(p->mMax, row.max);
    EXPECT_DOUBLE_EQ(p->mStep, row.step);
    EXPECT_EQ(p->mDefault, row.def);
    EXPECT_EQ(p->mValue, row.def) << "a fresh instance holds the defaults";
    EXPECT_STREQ(p->mLabel, row.label);
    EXPECT_STREQ(p->mGroup, "");
    EXPECT_EQ(p->mShape, row.shape);
    EXPECT_EQ(p->mRestoreFromPreset, row.restore);
    // Must be an ASSERT: the loop below asks for one text per expected entry, so the counts have
    // to agree first. A failure here ends the whole test, leaving later rows unchecked.
    ASSERT_EQ(p->GetNDisplayTexts(), static_cast<int>(row.texts.size()));
    for (size_t t = 0; t < row.texts.size(); ++t) EXPECT_STREQ(p->GetDisplayText(static_cast<int>(t)), row.texts[t]);
  }
}

TEST_F(MeterParameters, WindowIsSpreadByItsShapeForEditorAndPresetFiles) {
  auto plug = NewPlug();
  const IParam* window = plug->GetParam(PARAM_RMS_WINDOW);
  // The position within the range is raised to 1 / shape. For 600 ms that is (600 - 10) / (10000 -
  // 10) = 0.059, and 0.059 to the power 0.4 gives about 0.32, so short windows get far more of the
  // travel than a linear spread would give them.
  EXPECT_NEAR(window->GetNormalized(600.0), std::pow(590.0 / 9990.0, 1.0 / 2.5), 1e-12);
  // The ends can be compared exactly, since 0 and 1 are unchanged by any positive exponent.
  EXPECT_EQ(window->GetNormalized(10.0), 0.0);
  EXPECT_EQ(window->GetNormalized(10000.0), 1.0);
}

// The plug-in keeps its settings in plain members beside the parameter objects. They are checked
// against literals here, so a mirror that was never initialised from its parameter cannot hide
// behind a correct table.
TEST_F(MeterParameters, MirrorsStartAtTheDefaults) {
  auto plug = NewPlug();
  EXPECT_EQ(plug->mGUIScale, 1.0);
  EXPECT_EQ(plug->mGUILayout, 1);
  EXPECT_EQ(plug->mMeterType, METER_TYPE_RMS);
  EXPECT_EQ(plug->mSync, 0);
  EXPECT_EQ(plug->mWriteAutomation, 0);
  EXPECT_EQ(plug->mRMSChannelConfig, RMS_CH_STEREO);
  EXPECT_EQ(plug->mRMSGain, 0.0);
  EXPECT_EQ(plug->mRMSRefLevel, -18.0);
  EXPECT_EQ(plug->mRMSMeterMode, RMS_MODE_SUM);
  EXPECT_EQ(plug->mRMSWindow, 600.0);
  EXPECT_EQ(plug->mRMSOffset, 0);
  EXPECT_EQ(plug->mRMSWeighting, 0);
  EXPECT_EQ(plug->mEBUChannelConfig, EBU_CH_2_0);
  EXPECT_EQ(plug->mEBUGain, 0.0);
  EXPECT_EQ(plug->mEBURefLevel, -23.0);
  EXPECT_EQ(plug->mEBUOffset, 0);
}

// A "default.fxp" written by one instance ("Save as Default") is what the next one starts with.
class DefaultPresetFile : public MeterParameters {
 protected:
  // Settings away from every default, within the ranges.
  struct Setting {
    int idx;
    // In the parameter's own units, not normalised: 3000.0 means 3000 ms.
    double value;
  };
  // clang-format off
  const std::vector<Setting> kSettings = {
      {PARAM_GUI_SCALE, 2.0},          {PARAM_GUI_LAYOUT, 0},           {PARAM_METER_TYPE, 1},
      {PARAM_SYNC, 1},                 {PARAM_WRITE_AUTOMATION, 1},     {PARAM_RMS_CHANNEL_CONFIG, 3},
      {PARAM_RMS_GAIN, 6.0},           {PARAM_RMS_REF_LEVEL, -20.0},    {PARAM_RMS_METER_MODE, 1},
      {PARAM_RMS_WINDOW, 3000.0},      {PARAM_RMS_OFFSET, 1},           {PARAM_RMS_WEIGHTING, 5},
      {PARAM_OUT_RMS_IL, -12.0},       {PARAM_EBU_CHANNEL_CONFIG, 4},   {PARAM_EBU_GAIN, -3.0},
      {PARAM_EBU_REF_LEVEL, -16.0},    {PARAM_EBU_OFFSET, 1},           {PARAM_OUT_EBU_LRA, 7.0},
  };
  // clang-format on

  void WriteDefault() {
    auto writer = NewPlug();
    // Two OUT parameters are among the settings on purpose: with -12.0 and 7.0 in the writer, a
    // later return to the bottom of the range can be told apart from a value that never moved.
    for (const Setting& s : kSettings) SetPlain(writer.get(), s.idx, s.value);
    // A command id goes through the same entry point as a parameter index. It has to follow the
    // loop above, because the file captures the values current at this moment.
    writer->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
    ASSERT_TRUE(std::filesystem::exists(mFolder.RTASFolder() + "default.fxp"));
    for (int i = 0; i < PARAM_COUNT; ++i) mSaved.push_back(writer->GetParam(i)->GetNormalized());
  }

  // Indexed by parameter number and read from the writer itself, not parsed back out of the file.
  std::vector<double> mSaved;  // normalised, as the file holds them
};

TEST_F(DefaultPresetFile, IsReplayedAtConstructionAndBecomesTheDefaults) {
  WriteDefault();
  auto plug = NewPlug();
  for (int i = 0; i < PARAM_COUNT; ++i) {
    SCOPED_TRACE(plug->GetParam(i)->mName);
    const IParam* p = plug->GetParam(i);
    // OUT parameters form two blocks, 12 to 17 and 22 to 28 in the table, with the EBU settings
    // between them. The second test has no upper bound, so a parameter added after the last one
    // would be treated as OUT.
    const bool out = (i >= PARAM_OUT_RMS_IL && i <= PARAM_OUT_RMS_CREST) || i >= PARAM_OUT_EBU_IL;
    if (i == PARAM_GUI_LAYOUT) {
      // The writer was given 0, yet the new instance is expected to show 1.
      EXPECT_EQ(p->mValue, 1.0) << "no parameter change writes the layout's mirror";
    } else if (out) {
      // For example, the -12.0 set on PARAM_OUT_RMS_IL comes back as -144, and the 7.0 on
      // PARAM_OUT_EBU_LRA as 0.
      EXPECT_EQ(p->mValue, p->mMin) << "OUT parameters are back at the bottom of their range";
    } else {
      // Compared with a tolerance because an fxp file stores parameters as 32-bit floats, while
      // mSaved holds doubles.
      EXPECT_NEAR(p->GetNormalized(), mSaved[i], 1e-6) << "the file's value";
    }
    EXPECT_EQ(p->mDefault, p->mValue) << "the loaded value is the default as well";
  }
  EXPECT_EQ(plug->mGUILayout, 1);
  EXPECT_EQ(plug->mMeterType, METER_TYPE_EBU);
  EXPECT_EQ(plug->mRMSChannelConfig, RMS_CH_4);
  EXPECT_EQ(plug->mRMSMeterMode, RMS_MODE_AVG3);
  EXPECT_EQ(plug->mRMSWeighting, 5);
  EXPECT_EQ(plug->mEBUChannelConfig, EBU_CH_5_1);
  EXPECT_EQ(plug->mEBUOffset, 1);
  // Mirror and parameter must agree exactly, as both come from the same loaded number; only the
  // comparison with the original 3000 needs slack. The slack is wider than for gain because a
  // float rounding error of about 3e-8 is stretched over a range of 9990 ms and by the shape, to
  // roughly 0.0004 ms.
  EXPECT_EQ(plug->mRMSWindow, Value(plug.get(), PARAM_RMS_WINDOW));
  EXPECT_NEAR(plug->mRMSWindow, 3000.0, 0.01);
  EXPECT_NEAR(plug->mRMSGain, 6.0, 1e-4);
  EXPECT_NEAR(plug->mEBURefLevel, -16.0, 1e-4);
  // The meters are made after the replay, so they follow it.
  EXPECT_EQ(plug->mRMSMeter->mMeterMode, RMS_MODE_AVG3);
  // Besides the mode number, the meter holds the offset that belongs to it, 3 dB for "AVG+3", so
  // both have to follow the file.
  EXPECT_EQ(Relaxed(plug->mRMSMeter->mLevelOffsetDb), 3.0);
  EXPECT_NEAR(Relaxed(plug->mRMSMeter->mWindowMs), 3000.0, 0.01);
  for (const W_Filter& f : plug->mWeightingFilters) EXPECT_EQ(f.mType, 5);
}

TEST_F(DefaultPresetFile, ScaleIsTakenOverWithoutResizingTheEngineOrOpeningGestures) {
  WriteDefault();
  auto plug = NewPlug();
  EXPECT_EQ(plug->mGUIScale, 2.0);
  EXPECT_EQ(plug->mGUIScaleX, 2.0);
  EXPECT_EQ(plug->mGUIScaleY, 2.0);
  EXPECT_FALSE(plug->mResizePending) << "the editor adopts the scale when it is first opened";
  // The file also turns PARAM_WRITE_AUTOMATION on, so this holds even with automation writing
  // enabled by the replay.
  EXPECT_FALSE(plug->mAutomationGesturesOpen) << "the replay only stores values";
  EXPECT_FALSE(plug->mLoadingDefaults);
  EXPECT_FALSE(plug->mInParamChange) << "the guard is clear again after the replay";
}

TEST_F(DefaultPresetFile, UnreadableFileLeavesTheDefaults) {
  // No instance has saved anything in this test, so the folder is created by hand before the file
  // is opened.
  std::filesystem::create_directories(mFolder.RTASFolder());
  {
    std::FILE* f = std::fopen((mFolder.RTASFolder() + "default.fxp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The text begins with the four-byte magic of a real fxp file, so a loader that looked no
    // further than those bytes would accept it.
    std::fputs("CcnK but not a parameter file", f);
    // Closing flushes the text to disk, which has to happen before the plug-in below is
    // constructed and looks for the file.
    std::fclose(f);
  }
  auto plug = NewPlug();
  // Exact comparison over the whole table: a partly applied file would show up as a single row off
  // its default.
  for (const ParamRow& row : Table()) EXPECT_EQ(Value(plug.get(), row.idx), row.def) << row.name;
  EXPECT_EQ(plug->mRMSWindow, 600.0);
}

}  // namespace
