// The editor's refresh from its ticks: bars, value texts and LEDs, the numeric readouts of the
// active meter, the captions of each view, rescaling and captions asked for from other threads.
#include <cstdlib>

#include "LoudnessMath.h"
#include "Vexlora3Readings.h"
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

// Each test gets a new plug-in on a stereo 48 kHz host with the editor still closed, so a test of
// live readouts must call Open first. The usual path is to set parameters, feed audio or write
// meter fields directly, let the editor tick, then read the controls' texts and values back by
// index.
class EditorRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    mPlug = NewPlug();
    ConnectHost(mPlug.get(), 2, 48000.0);
    mGraphics = mPlug->GetGraphics();
  }

  // The tick straight after opening uses up the refresh flags that are already raised, so later
  // checks see what the test itself causes.
  void Open() {
    mPlug->OnGUIOpen();
    Tick(mGraphics);
  }

  // Plays seconds of the test signal (from where the last call ended) and lets the editor tick.
  void PlayFor(double seconds, int nChannels = 2) {
    const int n = static_cast<int>(seconds * 48000.0);
    // The counter goes up before it is passed, so the first call hands over 1 and no two calls in
    // a test hand over the same number. It counts calls of PlayFor, not host blocks.
    const Channels in = TestSignal(nChannels, n, 48000.0, static_cast<uint32_t>(++mBlocksPlayed));
    Channels out;
    Play(mPlug.get(), in, &out, {480});
    Tick(mGraphics);
  }

  // One readout refresh of the meters as they stand.
  void RefreshReadouts() {
    // Raising the flag by hand refreshes the readouts without playing audio, which would move the
    // meter values a test has just stored.
    mPlug->mReadoutsDue = true;
    Tick(mGraphics);
  }

  std::string Shown(int idx) { return TextOf(mGraphics, idx); }

  // Members are destroyed in reverse order, so the folder must stay declared before the plug-in to
  // outlive it.
  UserFolder mFolder;
  std::unique_ptr<Vexlora3> mPlug;
  // Borrowed from the plug-in, so it is valid only while mPlug lives.
  IGraphics* mGraphics = nullptr;
  int mBlocksPlayed = 0;
};

TEST_F(EditorRefresh, NothingRefreshesBeforeTheEditorFirstOpens) {
  PlayFor(0.5);
  // PlayFor has already ticked once here. The controls still hold their initial text, which shows
  // that the tick wrote nothing.
  EXPECT_EQ(Shown(mPlug->mRMSILControl), "-144.0");
  EXPECT_EQ(Shown(mPlug->mBarValueControls[0]), "-144.0");
  EXPECT_TRUE(mPlug->mBarsDue) << "the flags wait for the editor";
  EXPECT_TRUE(mPlug->mReadoutsDue);

  // No audio is played after this point, so the new texts come from what the meters gathered while
  // the editor was closed.
  Open();
  EXPECT_FALSE(mPlug->mBarsDue);
  EXPECT_FALSE(mPlug->mReadoutsDue);
  EXPECT_NE(Shown(mPlug->mRMSILControl), "-144.0");
  EXPECT_NE(Shown(mPlug->mBarValueControls[0]), "-144.0");
  EXPECT_TRUE(mPlug->mGUIOpened);
}

TEST_F(EditorRefresh, BarValueSpansMinus60ToPlus12) {
  // The expected bar value is (dB + 60) / 72, clamped to 0..1: -24 dB gives 36 / 72 = 0.5, while
  // -144 and 30 dB land on the two ends.
  const double rows[][2] = {{-144.0, 0.0}, {-60.0, 0.0}, {-24.0, 0.5}, {0.0, 60.0 / 72.0}, {12.0, 1.0}, {30.0, 1.0}};
  for (const auto& r : rows) {
    mPlug->UpdateMeter(r[0], r[0], mPlug->mBarControls[2], mPlug->mBarValueControls[2], mPlug->mLEDControls[2]);
    EXPECT_DOUBLE_EQ(mGraphics->GetControl(mPlug->mBarControls[2])->GetValue(), r[1]) << r[0] << " dB";
  }
}

// Six channels of constant levels through the RMS meter's sample-peak holds.
TEST_F(EditorRefresh, ValueTextsAndOverLEDsFollowTheHolds) {
  // Replaces the stereo connection made in SetUp, so that all six rows have an input channel.
  ConnectHost(mPlug.get(), 6, 48000.0);
  SetPlain(mPlug.get(), PARAM_RMS_CHANNEL_CONFIG, RMS_CH_6);
  Open();
  struct Row {
    float level;
    // Bar texts put a space before a number but none before "-inf"; the readouts of the meters
    // have no such space.
    const char* text;
    double led;
  };
  // clang-format off
  const Row rows[6] = {
    {0.99f, " -0.1", 0.0},   // -0.087 dB
    {1.0f,  " 0.0",  0.0},   // not above 0 dB
    {1.02f, " 0.2",  1.0},
    {0.0f,  "-inf",  0.0},   // silence
    {0.5f,  " -6.0", 0.0},
    {0.001f, " -60.0", 0.0},
  };
  // clang-format on
  Channels in(6);
  // A constant signal makes the sample peak exactly the row's level, with no dependence on where a
  // tone's crest falls between samples.
  for (int c = 0; c < 6; ++c) in[c].assign(4800, rows[c].level);
  Channels out;
  Play(mPlug.get(), in, &out, {480});
  Tick(mGraphics);
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Shown(mPlug->mBarValueControls[c]), rows[c].text);
    EXPECT_EQ(mGraphics->GetControl(mPlug->mLEDControls[c])->GetValue(), rows[c].led);
  }
  // A level of 0.5 is 20 * log10(0.5) = -6.0206 dB, so the bar stands at 53.9794 / 72, about 0.75.
  EXPECT_NEAR(mGraphics->GetControl(mPlug->mBarControls[4])->GetValue(), (60.0 - 6.0206) / 72.0, 1e-3);
  EXPECT_EQ(mGraphics->GetControl(mPlug->mBarControls[3])->GetValue(), 0.0);
}

TEST_F(EditorRefresh, EBUReadoutsWaitForTheirWindows) {
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  Open();
  const Vexlora3& p = *mPlug;
  // 0.3 s is shorter than the 400 ms momentary window. The calls add up, so the next one reaches
  // 0.6 s and the last 3.1 s, just past the 3 s short-term window.
  PlayFor(0.3);
  EXPECT_EQ(Shown(p.mEBUMLControl), "---");
  EXPECT_EQ(Shown(p.mEBUMLMaxControl), "---");
  EXPECT_EQ(Shown(p.mEBUSLControl), "---");
  EXPECT_EQ(Shown(p.mEBUSLMaxControl), "---");
  EXPECT_EQ(Shown(p.mEBUILControl), "---") << "no block stored yet";
  EXPECT_EQ(Shown(p.mEBULRAControl), "---");
  EXPECT_NE(Shown(p.mEBUTPMaxControl), "---") << "the true peak needs no window";

  PlayFor(0.3);
  // Looking for a decimal point rules out "-inf" as well as "---", so only a real number passes.
  EXPECT_NE(Shown(p.mEBUMLControl).find('.'), std::string::npos) << "400 ms have passed";
  EXPECT_NE(Shown(p.mEBUILControl), "---");
  EXPECT_EQ(Shown(p.mEBUSLControl), "---");
  PlayFor(2.5);
  EXPECT_NE(Shown(p.mEBUSLControl).find('.'), std::string::npos) << "3 s have passed";
  EXPECT_NE(Shown(p.mEBUSLMaxControl), "---");
}

TEST_F(EditorRefresh, IntegratedLoudnessReadsInfAtTheAbsoluteGate) {
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  Open();
  EBUMM6& m = *mPlug->mEBUMeter;
  // The count must be above zero, since with no block stored the readout shows "---" whatever the
  // loudness is.
  m.mIntegrated.mCount.store(3);
  m.mIntegrated.mLoudness.store(-70.0);
  RefreshReadouts();
  EXPECT_EQ(Shown(mPlug->mEBUILControl), "-inf");
  // Chosen to round to -69.9. A value such as -69.96 would round to -70.0 and could not be told
  // from the gate by its text.
  m.mIntegrated.mLoudness.store(-69.94);
  RefreshReadouts();
  EXPECT_EQ(Shown(mPlug->mEBUILControl), "-69.9");
}

TEST_F(EditorRefresh, RelativeShortTermLoudness) {
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  SetPlain(mPlug.get(), PARAM_EBU_REF_LEVEL, -23.0);
  SetPlain(mPlug.get(), PARAM_EBU_OFFSET, 1);
  Open();
  RMS_MS& st = mPlug->mEBUMeter->mShortTerm;
  // mValue holds a mean square, not decibels, so the level is converted before it is stored.
  st.mValue.store(LoudnessToMeanSquare(-20.04));
  // Set by hand because no audio has filled the short-term window in this test.
  st.mFull.store(1);
  RefreshReadouts();
  EXPECT_EQ(Shown(mPlug->mEBUSLControl), "3.0");
  // The exact comparison shows that -20.04 was rounded to one decimal before the reference was
  // taken off: -20.0 - (-23.0) = 3.0.
  EXPECT_EQ(Relaxed(st.mValueDb), -20.0) << "the meter keeps the level as shown, before the offset";
}

// "-inf" marks no signal; every level the meter measures shows its number, in every mode and
// under any reference, relative or not.
TEST_F(EditorRefresh, RMSLevelsReadInfOnlyWithoutSignal) {
  Open();
  // A marker for the table, not a level to convert: 10^(-1000 / 10) is still a non-zero double, so
  // the loop below maps it to a mean square of exactly 0.
  const double kSilence = -1000.0;
  // The expected text is db, plus 3 in RMS_MODE_AVG3, minus refLevel when offset is 1. So -130
  // against -18 reads -112.0, and -45 against -108 reads 63.0.
  struct Row {
    double db;
    int mode;
    double refLevel;
    int offset;
    const char* text;
  };
  // clang-format off
  const Row rows[] = {
    {-130.0,   RMS_MODE_SUM,  -18.0,  0, "-130.0"},
    {-130.0,   RMS_MODE_SUM,  -18.0,  1, "-112.0"},
    {-45.0,    RMS_MODE_SUM,  -108.0, 0, "-45.0"},
    {-45.0,    RMS_MODE_SUM,  -108.0, 1, "63.0"},
    {-130.0,   RMS_MODE_AVG3, -108.0, 0, "-127.0"},
    {-143.9,   RMS_MODE_AVG,  -18.0,  0, "-143.9"},
    {-125.0,   RMS_MODE_SUM,  -18.0,  1, "-107.0"},
    {kSilence, RMS_MODE_SUM,  10.0,   0, "-inf"},
    {kSilence, RMS_MODE_AVG3, 10.0,   1, "-inf"},
    {kSilence, RMS_MODE_AVG3, -18.0,  0, "-inf"},
    {kSilence, RMS_MODE_AVG,  -108.0, 1, "-inf"},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.db << " dBFS, mode " << r.mode << ", reference " << r.refLevel << ", offset "
                                      << r.offset);
    SetPlain(mPlug.get(), PARAM_RMS_METER_MODE, r.mode);
    SetPlain(mPlug.get(), PARAM_RMS_REF_LEVEL, r.refLevel);
    SetPlain(mPlug.get(), PARAM_RMS_OFFSET, r.offset);
    RMSMM6& m = *mPlug->mRMSMeter;
    const double meanSquare = r.db > kSilence ? std::pow(10.0, r.db / 10.0) : 0.0;
    // The stores follow the parameter changes, so the readouts are taken from these values. All
    // three fields get the same one, which lets a single text serve for three controls.
    m.mLongTermMS.store(meanSquare);
    m.mMomentaryMS.store(meanSquare);
    m.mMomentaryMaxMS.store(meanSquare);
    RefreshReadouts();
    EXPECT_EQ(Shown(mPlug->mRMSILControl), r.text);
    EXPECT_EQ(Shown(mPlug->mRMSMLControl), r.text);
    EXPECT_EQ(Shown(mPlug->mRMSMLMaxControl), r.text);
  }
}

TEST_F(EditorRefresh, SilenceShowsInfAndACrestOfZero) {
  Open();
  RefreshReadouts();
  const Vexlora3& p = *mPlug;
  for (int idx : {p.mRMSILControl, p.mRMSMLControl, p.mRMSMLMaxControl, p.mRMSPeakMaxControl, p.mRMSTPMaxControl})
    EXPECT_EQ(Shown(idx), "-inf") << idx;
  // With no signal there is no distance between peak and level, so the crest reads zero where the
  // levels read "-inf".
  EXPECT_EQ(Shown(p.mRMSCrestControl), "0.0");
}

// The texts on screen, the OUT parameters sent to the host and the meters' stored readings are
// one set of values.
TEST_F(EditorRefresh, ReadoutsShowWhatTheOutParametersSend) {
  for (int type : {METER_TYPE_RMS, METER_TYPE_EBU}) {
    SCOPED_TRACE(type);
    SetPlain(mPlug.get(), PARAM_METER_TYPE, type);
    SetPlain(mPlug.get(), PARAM_WRITE_AUTOMATION, 1);
    Open();
    // Longer than the 3 s window, so the short-term readouts hold numbers; strtod would turn "---"
    // into 0.
    PlayFor(3.5);
    RefreshReadouts();
    const ShownReadings shown = ReadActiveShown(*mPlug);
    // Six RMS and seven EBU readings match the rows of the map below, so a new reading needs a new
    // row there.
    ASSERT_EQ(shown.count, type == METER_TYPE_RMS ? 6 : 7);
    for (int i = 0; i < shown.count; ++i) {
      const int param = shown.items[i].param;
      SCOPED_TRACE(mPlug->GetParam(param)->mName);
      int control = -1;
      const Vexlora3& p = *mPlug;
      const std::pair<int, int> map[] = {
          {PARAM_OUT_RMS_IL, p.mRMSILControl},        {PARAM_OUT_RMS_ML, p.mRMSMLControl},
          {PARAM_OUT_RMS_ML_MAX, p.mRMSMLMaxControl}, {PARAM_OUT_RMS_PEAK_MAX, p.mRMSPeakMaxControl},
          {PARAM_OUT_RMS_TP_MAX, p.mRMSTPMaxControl}, {PARAM_OUT_RMS_CREST, p.mRMSCrestControl},
          {PARAM_OUT_EBU_IL, p.mEBUILControl},        {PARAM_OUT_EBU_ML, p.mEBUMLControl},
          {PARAM_OUT_EBU_ML_MAX, p.mEBUMLMaxControl}, {PARAM_OUT_EBU_SL, p.mEBUSLControl},
          {PARAM_OUT_EBU_SL_MAX, p.mEBUSLMaxControl}, {PARAM_OUT_EBU_TP_MAX, p.mEBUTPMaxControl},
          {PARAM_OUT_EBU_LRA, p.mEBULRAControl}};
      for (auto [out, c] : map)
        if (out == param) control = c;
      const std::string text = Shown(control);
      // One decimal on screen can differ from the exact value by up to 0.05; the 1e-9 leaves room
      // for floating-point error.
      EXPECT_NEAR(std::strtod(text.c_str(), nullptr), Value(mPlug.get(), param), 0.05 + 1e-9) << text;
    }
  }
}

TEST_F(EditorRefresh, TheNextRefreshReadsOnlyTheNewlyActiveMeter) {
  Open();
  PlayFor(1.0);
  const std::string rmsIL = Shown(mPlug->mRMSILControl);
  // Without a real number here, the unchanged text checked below would prove nothing.
  ASSERT_NE(rmsIL, "-inf");
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  RefreshReadouts();
  EXPECT_EQ(Shown(mPlug->mRMSILControl), rmsIL) << "the hidden RMS readouts stand still";
  EXPECT_EQ(Shown(mPlug->mEBUMLControl), "---") << "the EBU meter started afresh";
}

TEST_F(EditorRefresh, UnchangedTextsCauseNoRedraw) {
  Open();
  PlayFor(0.5);
  RedrawAll(mGraphics);
  ASSERT_FALSE(mGraphics->GetControl(mPlug->mRMSILControl)->IsDirty());
  mPlug->mReadoutsDue = true;
  mPlug->mBarsDue = true;
  // The idle handler is called directly and the dirty flags are read before anything is drawn,
  // since a redraw clears them.
  mPlug->OnGUIIdle();
  EXPECT_FALSE(mGraphics->GetControl(mPlug->mRMSILControl)->IsDirty());
  EXPECT_FALSE(mGraphics->GetControl(mPlug->mBarValueControls[0])->IsDirty());
  EXPECT_FALSE(mGraphics->GetControl(mPlug->mLEDControls[0])->IsDirty());
  PlayFor(0.5);
  EXPECT_NE(Shown(mPlug->mRMSMLControl), "-inf");
}

// Captions and channel labels of each view.
TEST_F(EditorRefresh, CaptionsAndLabelsOfEveryTypeAndConfiguration) {
  struct Row {
    // A config of -1 leaves the EBU channel configuration as it is. The last row repeats the
    // first, to check that the RMS labels return after the EBU view has replaced them.
    int type, config;
    const char* caption;
    const char* unit;
    std::vector<std::string> labels;
  };
  // clang-format off
  const Row rows[] = {
    {METER_TYPE_RMS, -1,         "Peak",      "dBFS", {"L", "R", "3", "4", "5", "6"}},
    {METER_TYPE_EBU, EBU_CH_1_0, "True Peak", "dBTP", {"M", "", "", "", "", ""}},
    {METER_TYPE_EBU, EBU_CH_2_0, "True Peak", "dBTP", {"L", "R", "", "", "", ""}},
    {METER_TYPE_EBU, EBU_CH_4_0, "True Peak", "dBTP", {"L", "R", "Ls", "Rs", "", ""}},
    {METER_TYPE_EBU, EBU_CH_4_1, "True Peak", "dBTP", {"L", "R", "Ls", "Rs", "LFE", ""}},
    {METER_TYPE_EBU, EBU_CH_5_1, "True Peak", "dBTP", {"L", "R", "C", "LFE", "Ls", "Rs"}},
    {METER_TYPE_RMS, -1,         "Peak",      "dBFS", {"L", "R", "3", "4", "5", "6"}},
  };
  // clang-format on
  EXPECT_EQ(Shown(mPlug->mBarCaptionControl), "Peak") << "the constructor's captions";
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "type " << r.type << ", configuration " << r.config);
    if (r.config >= 0) SetPlain(mPlug.get(), PARAM_EBU_CHANNEL_CONFIG, r.config);
    SetPlain(mPlug.get(), PARAM_METER_TYPE, r.type);
    // No tick comes between the parameter change and this check: the captions must already be
    // right when SetPlain returns.
    EXPECT_EQ(Shown(mPlug->mBarCaptionControl), r.caption);
    EXPECT_EQ(Shown(mPlug->mBarUnitControl), r.unit);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(Shown(mPlug->mChannelLabelControls[c]), r.labels[c]) << "label " << c;
    const bool ebu = r.type == METER_TYPE_EBU;
    for (int i = 0; i < mPlug->mRMSControls.GetSize(); ++i)
      EXPECT_EQ(mGraphics->GetControl(mPlug->mRMSControls.Get()[i])->IsHidden(), ebu);
    for (int i = 0; i < mPlug->mEBUControls.GetSize(); ++i)
      EXPECT_EQ(mGraphics->GetControl(mPlug->mEBUControls.Get()[i])->IsHidden(), !ebu);
    EXPECT_FALSE(mGraphics->GetControl(mPlug->mBarControls[0])->IsHidden()) << "the bar area shows in both views";
  }
}

TEST_F(EditorRefresh, OffsetSwitchesChangeOnlyTheLevelUnits) {
  const Vexlora3& p = *mPlug;
  SetPlain(mPlug.get(), PARAM_RMS_OFFSET, 1);
  // Only level units follow the offset switch. Peak, true peak and crest keep theirs, as the next
  // checks show.
  for (int idx : {p.mRMSILUnitControl, p.mRMSMLUnitControl, p.mRMSMLMaxUnitControl}) EXPECT_EQ(Shown(idx), "dB");
  EXPECT_EQ(Shown(p.mRMSPeakMaxUnitControl), "dBFS");
  EXPECT_EQ(Shown(p.mRMSTPMaxUnitControl), "dBTP");
  EXPECT_EQ(Shown(p.mRMSCrestUnitControl), "dB");
  SetPlain(mPlug.get(), PARAM_EBU_OFFSET, 1);
  for (int idx :
       {p.mEBUILUnitControl, p.mEBUSLUnitControl, p.mEBUSLMaxUnitControl, p.mEBUMLUnitControl, p.mEBUMLMaxUnitControl})
    EXPECT_EQ(Shown(idx), "LU");
  EXPECT_EQ(Shown(p.mEBUTPMaxUnitControl), "dBTP");
  EXPECT_EQ(Shown(p.mEBULRAUnitControl), "LU");
  SetPlain(mPlug.get(), PARAM_RMS_OFFSET, 0);
  SetPlain(mPlug.get(), PARAM_EBU_OFFSET, 0);
  EXPECT_EQ(Shown(p.mRMSMLMaxUnitControl), "dBFS");
  EXPECT_EQ(Shown(p.mEBUMLMaxUnitControl), "LUFS");
}

TEST_F(EditorRefresh, ASecondUpdateDirtiesOnlyTheShownAndHiddenGroups) {
  // The first call settles every text, so the second finds nothing new to write.
  mPlug->UpdateGUI();
  RedrawAll(mGraphics);
  mPlug->UpdateGUI();
  for (int idx : {mPlug->mBarCaptionControl, mPlug->mBarUnitControl, mPlug->mChannelLabelControls[0],
                  mPlug->mChannelLabelControls[5], 17, 152})
    EXPECT_FALSE(mGraphics->GetControl(idx)->IsDirty()) << idx;
  // Showing a group marks its controls dirty even when they were already visible.
  EXPECT_TRUE(mGraphics->GetControl(mPlug->mRMSILUnitControl)->IsDirty()) << "shown again";
}

TEST_F(EditorRefresh, WindowResizePlacesEveryControlAtTheNewScale) {
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 2.0);
  mPlug->OnWindowResize(0);
  EXPECT_EQ(*mGraphics->GetControl(176)->GetRECT(), IRECT(600, 336, 616, 352)) << "keep-controls 0 changes nothing";
  mPlug->OnWindowResize(1);
  // The bottom right corner doubles from (616, 352) to (1232, 704) while the control stays 16 by
  // 16, so its left edge is 1216 and not 1200.
  EXPECT_EQ(*mGraphics->GetControl(176)->GetRECT(), IRECT(1216, 688, 1232, 704));
  // This control scales in full: its place at scale 1 is half of each number, (408, 112, 424,
  // 328).
  EXPECT_EQ(*mGraphics->GetControl(153)->GetRECT(), IRECT(816, 224, 848, 656));
}

}  // namespace
