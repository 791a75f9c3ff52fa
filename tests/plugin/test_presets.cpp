// The 17 factory presets and the factory default.
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// The position here is the index into PresetRow::values, and the checks below read positions 0, 3,
// 5, 7 and 10 by number, so moving or inserting an entry means changing the rows and those numbers
// too.
const int kRestored[] = {PARAM_METER_TYPE,         PARAM_RMS_CHANNEL_CONFIG, PARAM_RMS_GAIN,      PARAM_RMS_REF_LEVEL,
                         PARAM_RMS_METER_MODE,     PARAM_RMS_WINDOW,         PARAM_RMS_OFFSET,    PARAM_RMS_WEIGHTING,
                         PARAM_EBU_CHANNEL_CONFIG, PARAM_EBU_GAIN,           PARAM_EBU_REF_LEVEL, PARAM_EBU_OFFSET};

// A preset as the twelve restored settings, in the order above.
struct PresetRow {
  const char* name;
  // Needs one value for each entry of kRestored, as the loop over kRestored indexes it unchecked
  // and a shorter row would be read past its end.
  std::vector<double> values;
};

// Settings at construction, captured by every preset for what it does not name.
const std::vector<double> kDefaults = {0, 0, 0.0, -18.0, 0, 600.0, 0, 0, 1, 0.0, -23.0, 0};

// A row's position is the index passed to RestorePreset. The later tests use 0, 3, 11 and 16 as
// literals, so a preset added in the middle shifts them.
std::vector<PresetRow> FactoryPresets() {
  // Differs from kDefaults in the type (1), the window (300 ms), the EBU reference and the EBU
  // offset: "LU -16 (-16LUFS)" ends in -16.0, 1.
  auto ebu = [](const char* name, double ref, int offset) {
    return PresetRow{name, {1, 0, 0.0, -18.0, 0, 300.0, 0, 0, 1, 0.0, ref, static_cast<double>(offset)}};
  };
  // Differs from kDefaults in the RMS reference, the RMS offset (1) and the EBU channel
  // configuration (0 instead of 1).
  auto k = [](const char* name, double ref) {
    return PresetRow{name, {0, 0, 0.0, ref, 0, 600.0, 1, 0, 0, 0.0, -23.0, 0}};
  };
  return {
      {"Init", kDefaults},
      {"Factory Default", kDefaults},
      ebu("LUFS EBU R128", -23.0, 0),
      ebu("LU EBU R128", -23.0, 1),
      ebu("LU -20 (-20LUFS)", -20.0, 1),
      ebu("LU -16 (-16LUFS)", -16.0, 1),
      ebu("LU -14 (-14LUFS)", -14.0, 1),
      ebu("LU -12 (-12LUFS)", -12.0, 1),
      ebu("LU -10 (-10LUFS)", -10.0, 1),
      ebu("LKFS ITU BS1770-4", -24.0, 0),
      ebu("LKFS ATSC A/85", -24.0, 0),
      k("dB K-20", -20.0),
      k("dB K-16", -16.0),
      k("dB K-14", -14.0),
      k("dB K-12", -12.0),
      k("dB K-10", -10.0),
      {"TASA Leq(M)", {0, 0, 0.0, -108.0, 0, 3000.0, 1, 5, 0, 0.0, -23.0, 0}},
  };
}

class FactoryPresetsTest : public ::testing::Test {
 protected:
  UserFolder mFolder;
};

// Choosing a preset from the menu restores the flagged settings and leaves scale, layout, sync
// and automation as the user set them.
TEST_F(FactoryPresetsTest, EachRestoresExactlyTheFlaggedParameters) {
  auto plug = NewPlug();
  const std::vector<PresetRow> presets = FactoryPresets();
  ASSERT_EQ(plug->GetNPresets(), static_cast<int>(presets.size()));
  // None of these four is in kRestored. They are set once, before the loop, so a restore that
  // touched one would show in the checks of that round.
  SetPlain(plug.get(), PARAM_GUI_SCALE, 1.5);
  SetPlain(plug.get(), PARAM_SYNC, 1);
  SetPlain(plug.get(), PARAM_WRITE_AUTOMATION, 1);
  SetPlain(plug.get(), PARAM_OUT_RMS_IL, -30.0);
  // All rows run on one plug-in, so each restore starts from what the last one left: from row 10
  // to row 11 the type must go from 1 back to 0 and the window from 300 to 600.
  for (size_t p = 0; p < presets.size(); ++p) {
    SCOPED_TRACE(presets[p].name);
    EXPECT_STREQ(plug->GetPresetName(static_cast<int>(p)), presets[p].name);
    ASSERT_TRUE(plug->RestorePreset(static_cast<int>(p), true));
    for (size_t i = 0; i < std::size(kRestored); ++i) {
      EXPECT_EQ(Value(plug.get(), kRestored[i]), presets[p].values[i]) << plug->GetParam(kRestored[i])->mName;
    }
    EXPECT_EQ(plug->mGUIScale, 1.5);
    EXPECT_EQ(plug->mSync, 1);
    EXPECT_EQ(plug->mWriteAutomation, 1);
    EXPECT_EQ(Value(plug.get(), PARAM_OUT_RMS_IL), -30.0);
    // The restore's sweep brings the values into the mirrors and the meters.
    EXPECT_EQ(plug->mMeterType, static_cast<int>(presets[p].values[0]));
    EXPECT_EQ(plug->mRMSRefLevel, presets[p].values[3]);
    EXPECT_EQ(plug->mRMSWindow, presets[p].values[5]);
    EXPECT_EQ(Relaxed(plug->mRMSMeter->mWindowMs), presets[p].values[5]);
    EXPECT_EQ(plug->mEBURefLevel, presets[p].values[10]);
    EXPECT_EQ(plug->mWeightingFilters[0].mType, static_cast<int>(presets[p].values[7]));
  }
}

TEST_F(FactoryPresetsTest, WeightingComesBackFromPresetsThatDoNotNameIt) {
  auto plug = NewPlug();
  ASSERT_TRUE(plug->RestorePreset(16, true));  // "TASA Leq(M)"
  EXPECT_EQ(plug->mRMSWeighting, 5);
  ASSERT_TRUE(plug->RestorePreset(11, true));  // "dB K-20"
  EXPECT_EQ(plug->mRMSWeighting, 0) << "the value captured when the presets were made";
}

TEST_F(FactoryPresetsTest, PresetsCaptureTheSettingsOfTheirMaking) {
  auto plug = NewPlug();
  SetPlain(plug.get(), PARAM_RMS_WEIGHTING, 2);
  SetPlain(plug.get(), PARAM_EBU_GAIN, 4.0);
  plug->OnParamChange(CMD_RESCAN_PRESETS);
  // Moves the weighting away from the captured 2, so the check after the restore passes only if
  // the preset brings 2 back.
  SetPlain(plug.get(), PARAM_RMS_WEIGHTING, 0);
  ASSERT_TRUE(plug->RestorePreset(3, true));  // "LU EBU R128" names the gain, not the weighting
  EXPECT_EQ(plug->mRMSWeighting, 2);
  EXPECT_EQ(plug->mEBUGain, 0.0);
  ASSERT_TRUE(plug->RestorePreset(0, true));  // "Init" names nothing
  EXPECT_EQ(plug->mEBUGain, 4.0);
}

TEST_F(FactoryPresetsTest, DefaultPresetCapturesEveryValueAtConstruction) {
  auto plug = NewPlug();
  const IPreset& def = plug->mDefaultPreset;
  EXPECT_TRUE(def.mInitialized);
  EXPECT_STREQ(def.mName, "Factory Default");
  ASSERT_EQ(def.mChunk.Size(), PARAM_COUNT * 8);
  for (int i = 0; i < PARAM_COUNT; ++i) {
    double stored = 0.0;
    // Each value is an 8-byte double at its parameter's index times 8, so parameter 3 starts at
    // byte 24. The size asserted above keeps the last read inside the chunk.
    def.mChunk.Get(&stored, i * 8);
    EXPECT_EQ(stored, plug->GetParam(i)->mDefault) << plug->GetParam(i)->mName;
  }
}

}  // namespace
