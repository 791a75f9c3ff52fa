// Parameter changes from host and editor, the re-entry guard, and the editor's commands.
#include <functional>
#include <vector>

#include "DigiHostEngine.h"
#include "FicHost.h"
#include "IGraphics.h"
#include "IPlugProcess.h"
#include "LoudnessMath.h"
#include "SVGPresetMenu.h"
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

class ParamChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    mPlug = NewPlug();
    ConnectHost(mPlug.get(), 2, 44100.0);
  }
  // Fills both meters with something to lose.
  void PlaySome(int type = -1) {
    if (type >= 0) SetPlain(mPlug.get(), PARAM_METER_TYPE, type);
    Channels out;
    Play(mPlug.get(), TestSignal(2, 22050, 44100.0), &out, {1024});
  }
  bool RMSHoldsReadings() const { return Relaxed(mPlug->mRMSMeter->mPeakMax) > 0.0; }
  bool EBUHoldsReadings() const { return Relaxed(mPlug->mEBUMeter->mTruePeak[0].mMaxPeak) > 0.0; }
  // Both meters with readings: EBU first, then RMS without the reset a type change makes.
  void FillBoth() {
    SetPlain(mPlug.get(), PARAM_SYNC, 0);  // without a host transport nothing would integrate
    PlaySome(METER_TYPE_EBU);
    {
      WDL_MutexLock lock(mPlug->GetMutex());
      mPlug->mMeterType = METER_TYPE_RMS;
      mPlug->GetParam(PARAM_METER_TYPE)->mValue = METER_TYPE_RMS;
    }
    PlaySome();
  }

  UserFolder mFolder;
  std::unique_ptr<Vexlora3> mPlug;
};

TEST_F(ParamChanges, HostAndEditorChangesReachTheMirrors) {
  struct Row {
    int idx;
    double value;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {PARAM_SYNC, 1},          {PARAM_WRITE_AUTOMATION, 1}, {PARAM_RMS_CHANNEL_CONFIG, 4}, {PARAM_RMS_GAIN, -7.5},
      {PARAM_RMS_REF_LEVEL, -20}, {PARAM_RMS_METER_MODE, 2}, {PARAM_RMS_OFFSET, 1},         {PARAM_RMS_WEIGHTING, 6},
      {PARAM_EBU_CHANNEL_CONFIG, 0}, {PARAM_EBU_GAIN, 12.5}, {PARAM_EBU_REF_LEVEL, -16},     {PARAM_EBU_OFFSET, 1},
      {PARAM_METER_TYPE, 1},
  };
  // clang-format on
  auto mirror = [this](int idx) -> double {
    switch (idx) {
      case PARAM_METER_TYPE:
        return mPlug->mMeterType;
      case PARAM_SYNC:
        return mPlug->mSync;
      case PARAM_WRITE_AUTOMATION:
        return mPlug->mWriteAutomation;
      case PARAM_RMS_CHANNEL_CONFIG:
        return mPlug->mRMSChannelConfig;
      case PARAM_RMS_GAIN:
        return mPlug->mRMSGain;
      case PARAM_RMS_REF_LEVEL:
        return mPlug->mRMSRefLevel;
      case PARAM_RMS_METER_MODE:
        return mPlug->mRMSMeterMode;
      case PARAM_RMS_OFFSET:
        return mPlug->mRMSOffset;
      case PARAM_RMS_WEIGHTING:
        return mPlug->mRMSWeighting;
      case PARAM_EBU_CHANNEL_CONFIG:
        return mPlug->mEBUChannelConfig;
      case PARAM_EBU_GAIN:
        return mPlug->mEBUGain;
      case PARAM_EBU_REF_LEVEL:
        return mPlug->mEBURefLevel;
      case PARAM_EBU_OFFSET:
        return mPlug->mEBUOffset;
      default:
        return NAN;
    }
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(mPlug->GetParam(r.idx)->mName);
    SetPlain(mPlug.get(), r.idx, r.value);
    EXPECT_EQ(mirror(r.idx), r.value) << "from the host";
  }
  auto fresh = NewPlug();
  mPlug.swap(fresh);
  for (const Row& r : rows) {
    SCOPED_TRACE(mPlug->GetParam(r.idx)->mName);
    SetFromEditor(mPlug.get(), r.idx, r.value);
    EXPECT_NEAR(mirror(r.idx), r.value, 1e-9) << "from the editor";
  }
  EXPECT_FALSE(mPlug->mInParamChange);
}

TEST_F(ParamChanges, ShorterWindowSetsRatioResetsBothMetersAndDesignsTheFilters) {
  FillBoth();
  ASSERT_TRUE(RMSHoldsReadings() && EBUHoldsReadings());
  mPlug->mWeightingFilters[2].mType = -1;  // shows that the design ran again
  SetPlain(mPlug.get(), PARAM_RMS_WINDOW, 300.0);
  const RMSMM6& m = *mPlug->mRMSMeter;
  EXPECT_EQ(Relaxed(m.mWindowMs), 300.0);
  EXPECT_EQ(m.mWindowSamples, 13230);
  EXPECT_EQ(m.mUpdateRatio, 0.75);
  EXPECT_FALSE(RMSHoldsReadings());
  EXPECT_FALSE(EBUHoldsReadings());
  EXPECT_EQ(mPlug->mWeightingFilters[2].mType, 0);

  SetPlain(mPlug.get(), PARAM_RMS_WINDOW, 400.0);
  EXPECT_EQ(m.mUpdateRatio, 0.75) << "1 - 100/400";
  SetPlain(mPlug.get(), PARAM_RMS_WINDOW, 2000.0);
  EXPECT_DOUBLE_EQ(m.mUpdateRatio, 0.95);
}

TEST_F(ParamChanges, ModeAvg3LiftsTheLevelReadingsBy3dB) {
  FillBoth();
  SetPlain(mPlug.get(), PARAM_RMS_METER_MODE, RMS_MODE_AVG3);
  EXPECT_EQ(mPlug->mRMSMeter->mMeterMode, RMS_MODE_AVG3);
  EXPECT_EQ(Relaxed(mPlug->mRMSMeter->mLevelOffsetDb), 3.0);
  EXPECT_EQ(Relaxed(mPlug->mRMSMeter->mPeakOffsetDb), 0.0);
  EXPECT_FALSE(RMSHoldsReadings());
  EXPECT_FALSE(EBUHoldsReadings());
  SetPlain(mPlug.get(), PARAM_RMS_METER_MODE, RMS_MODE_AVG);
  EXPECT_EQ(Relaxed(mPlug->mRMSMeter->mLevelOffsetDb), 0.0);
}

TEST_F(ParamChanges, WeightingDesignsEverySixFilters) {
  SetPlain(mPlug.get(), PARAM_RMS_WEIGHTING, 5);
  for (const W_Filter& f : mPlug->mWeightingFilters) EXPECT_EQ(f.mType, 5);
}

// Which changes restart which meter.
TEST_F(ParamChanges, GainsRestartOnlyTheRMSMeter) {
  struct Row {
    int idx;
    double value;
    bool rmsReset;
    bool ebuReset;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {PARAM_RMS_GAIN, 3.0, true, false},          {PARAM_EBU_GAIN, 3.0, true, false},
      {PARAM_RMS_REF_LEVEL, -10.0, false, false},  {PARAM_EBU_REF_LEVEL, -10.0, false, false},
      {PARAM_SYNC, 1, false, false},               {PARAM_RMS_OFFSET, 1, false, false},
      {PARAM_EBU_OFFSET, 1, false, false},         {PARAM_RMS_CHANNEL_CONFIG, 1, true, true},
      {PARAM_EBU_CHANNEL_CONFIG, 2, true, true},   {PARAM_OUT_RMS_IL, -20.0, false, false},
      {PARAM_GUI_LAYOUT, 0, false, false},         {29, 0, false, false},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.idx);
    FillBoth();
    ASSERT_TRUE(RMSHoldsReadings() && EBUHoldsReadings());
    if (r.idx < PARAM_COUNT) {
      SetPlain(mPlug.get(), r.idx, r.value);
    } else {
      mPlug->OnParamChange(r.idx);
    }
    EXPECT_EQ(RMSHoldsReadings(), !r.rmsReset);
    EXPECT_EQ(EBUHoldsReadings(), !r.ebuReset);
  }
  EXPECT_EQ(mPlug->mGUILayout, 1) << "the layout's mirror never changes";
}

TEST_F(ParamChanges, SameScaleDoesNothingAnotherAsksForAResize) {
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 1.0);
  EXPECT_FALSE(mPlug->mResizePending);
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 1.7);
  EXPECT_TRUE(mPlug->mResizePending);
  EXPECT_EQ(mPlug->mGUIScale, 1.7);
  EXPECT_EQ(mPlug->mGUIScaleX, 1.7);
  EXPECT_EQ(mPlug->mGUIScaleY, 1.7);
  mPlug->mResizePending = false;
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 1.7);
  EXPECT_FALSE(mPlug->mResizePending) << "an unchanged scale is compared before it is stored";
}

TEST_F(ParamChanges, CallsWhileAChangeIsInProgressOrAScanRunsAreIgnored) {
  {
    WDL_MutexLock lock(mPlug->GetMutex());
    mPlug->mInParamChange = true;
    mPlug->GetParam(PARAM_RMS_GAIN)->mValue = 9.0;
    mPlug->OnParamChange(PARAM_RMS_GAIN);
    EXPECT_EQ(mPlug->mRMSGain, 0.0) << "a nested call returns without effect";
    EXPECT_TRUE(mPlug->mInParamChange) << "and leaves the outer call's guard alone";
    mPlug->mInParamChange = false;
  }
  mPlug->mScanning = true;
  mPlug->OnParamChange(PARAM_RMS_GAIN);
  EXPECT_EQ(mPlug->mRMSGain, 0.0);
  mPlug->mScanning = false;
  mPlug->OnParamChange(PARAM_RMS_GAIN);
  EXPECT_EQ(mPlug->mRMSGain, 9.0);
}

// The plug-in noting, after each parameter a restore's sweep hands it, whether the EBU meter
// still holds its readings and whether the weighting filters were designed again.
class SweepWatch : public Vexlora3 {
 public:
  SweepWatch() : Vexlora3(IPlugInstanceInfo()) {}
  struct Seen {
    int idx;
    bool ebuReadings;
    int filterType;
  };
  void OnParamChange(int idx) override {
    Vexlora3::OnParamChange(idx);
    if (mWatching) mSeen.push_back({idx, Relaxed(mEBUMeter->mTruePeak[0].mMaxPeak) > 0.0, mWeightingFilters[2].mType});
  }
  bool mWatching = false;
  std::vector<Seen> mSeen;
};

// Every restore hands the plug-in every parameter in index order, and the meters are set up
// once, for the settings it leaves, after the last: no parameter of the sweep resets them or
// designs the filters again on its own (each set-up clears both meters).
TEST_F(ParamChanges, ARestoreSetsTheMetersUpOnceAfterItsSweep) {
  WDL_String file((mFolder.ProductFolder() + "Leq M.fxp").c_str());
  ByteChunk state;
  {
    SweepWatch plug;
    ConnectHost(&plug, 2, 44100.0);
    SetPlain(&plug, PARAM_RMS_WEIGHTING, 5);
    SetPlain(&plug, PARAM_RMS_WINDOW, 2000.0);
    ASSERT_TRUE(plug.SaveProgramAsFXPName(&file, "Leq M"));
    ASSERT_TRUE(plug.SerializeState(&state));
  }
  // clang-format off
  const struct {
    const char* what;
    std::function<void(SweepWatch&)> restore;
    double windowMs;
    int weighting;
  } restores[] = {
      {"a factory preset", [](SweepWatch& p) { EXPECT_TRUE(p.RestorePreset(2, true)); }, 300.0, 0},
      {"a host state",     [&](SweepWatch& p) { EXPECT_GT(p.UnserializeState(&state, 0), 0); }, 2000.0, 5},
      {"a preset file",    [&](SweepWatch& p) { EXPECT_TRUE(p.LoadProgramFromFXP(&file, false)); }, 2000.0, 5},
      {"the default preset", [](SweepWatch& p) {
         EXPECT_GT(p.UnserializeState(&p.mDefaultPreset.mChunk, 0), 0);
       }, 600.0, 0},
  };
  // clang-format on
  for (const auto& r : restores) {
    SCOPED_TRACE(r.what);
    SweepWatch plug;
    ConnectHost(&plug, 2, 44100.0);
    SetPlain(&plug, PARAM_RMS_WEIGHTING, 3);
    SetPlain(&plug, PARAM_SYNC, 0);
    SetPlain(&plug, PARAM_METER_TYPE, METER_TYPE_EBU);
    Channels out;
    Play(&plug, TestSignal(2, 22050, 44100.0), &out, {1024});
    plug.mWeightingFilters[2].mType = -1;  // shows when the design ran again

    plug.mWatching = true;
    r.restore(plug);
    plug.mWatching = false;
    ASSERT_EQ(plug.mSeen.size(), static_cast<size_t>(PARAM_COUNT));
    for (int i = 0; i < PARAM_COUNT; ++i) {
      EXPECT_EQ(plug.mSeen[i].idx, i);
      EXPECT_TRUE(plug.mSeen[i].ebuReadings) << "the EBU meter was reset by parameter " << i;
      EXPECT_EQ(plug.mSeen[i].filterType, -1) << "the filters were designed at parameter " << i;
    }
    EXPECT_EQ(Relaxed(plug.mEBUMeter->mTruePeak[0].mMaxPeak), 0.0) << "the meters are reset after the sweep";
    EXPECT_EQ(Relaxed(plug.mRMSMeter->mPeakMax), 0.0);
    EXPECT_EQ(plug.mWeightingFilters[2].mType, r.weighting);
    // A preset file stores the window normalised, in single precision.
    EXPECT_NEAR(Relaxed(plug.mRMSMeter->mWindowMs), r.windowMs, 0.01);
    EXPECT_EQ(plug.mRMSMeter->mWindowSamples, static_cast<int>(Relaxed(plug.mRMSMeter->mWindowMs) * 0.001 * 44100.0));
    EXPECT_TRUE(plug.mBarsDue && plug.mReadoutsDue);
    EXPECT_FALSE(plug.mInParamChange);
  }
}

// The host's own restores, as it recalls a program or a session: the binding's chunk restore
// reports every control back, and the host sends each value straight back through the
// plug-in's SetParameter. The meters are set up once per restore, and the host sees one value
// per control, in index order, as the state holds it. A restored instance then meters a
// programme to the last bit as one that the host gave the same settings control by control.
TEST_F(ParamChanges, TheHostsRestoresSetTheMetersUpOnce) {
  DigiHostEngine engine;
  std::string error;
  ASSERT_TRUE(engine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
  auto make = [&] {
    DigiHostInstance* instance = engine.CreateInstance('EFN2', 44100, 512, &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  };
  auto plugOf = [](DigiHostInstance* instance) {
    // The process registers its MIDI client with itself as the reference.
    return static_cast<Vexlora3*>(static_cast<IPlugProcess*>(instance->GetMidiRefCon())->GetPlug());
  };
  auto control = [](int param) { return static_cast<long>(param + PARAM_CONTROL_OFFSET); };

  DigiHostInstance* running = make();
  ASSERT_NE(running, nullptr);
  const std::vector<std::pair<int, double>> leqM = {
      {PARAM_SYNC, 0},        {PARAM_RMS_WEIGHTING, 5},  {PARAM_RMS_WINDOW, 2000.0},
      {PARAM_RMS_GAIN, -3.5}, {PARAM_RMS_METER_MODE, 2}, {PARAM_EBU_CHANNEL_CONFIG, 0}};
  for (const auto& [param, plain] : leqM) ASSERT_TRUE(running->SetControlPlain(control(param), plain));
  std::vector<unsigned char> saved;
  ASSERT_EQ(running->SaveChunk(&saved), noErr);
  ASSERT_TRUE(running->SetControlPlain(control(PARAM_RMS_WINDOW), 300.0));
  ASSERT_TRUE(running->SetControlPlain(control(PARAM_METER_TYPE), METER_TYPE_EBU));

  // clang-format off
  const struct {
    const char* what;
    std::function<DigiHostInstance*()> instance;
  } restores[] = {
      {"a host program change", [&] { return running; }},
      {"a session recall",      [&] { return make(); }},
  };
  // clang-format on
  for (const auto& r : restores) {
    SCOPED_TRACE(r.what);
    DigiHostInstance* instance = r.instance();
    ASSERT_NE(instance, nullptr);
    Vexlora3* plug = plugOf(instance);
    instance->TakeEvents();
    const long setUps = plug->mSetUps;
    ASSERT_EQ(instance->RestoreChunk(saved), noErr);
    EXPECT_EQ(plug->mSetUps - setUps, 1) << "meter set-ups of one restore";
    const std::vector<DigiControlEvent> events = instance->TakeEvents();
    ASSERT_EQ(events.size(), static_cast<size_t>(PARAM_COUNT)) << "one report per control";
    for (int i = 0; i < PARAM_COUNT; ++i) {
      EXPECT_EQ(events[i].fKind, DigiControlEvent::kSet);
      EXPECT_EQ(events[i].fIndex, control(i));
      EXPECT_EQ(events[i].fValue, instance->GetControlValue(control(i)));
    }
    EXPECT_EQ(plug->mWeightingFilters[2].mType, 5);
    EXPECT_EQ(Relaxed(plug->mRMSMeter->mWindowMs), 2000.0);

    // The same settings from the host, control by control, into an instance of its own.
    DigiHostInstance* byHand = make();
    ASSERT_NE(byHand, nullptr);
    for (int i = 0; i < PARAM_COUNT; ++i) byHand->SetControl(control(i), instance->GetControlValue(control(i)));
    for (DigiHostInstance* each : {instance, byHand}) {
      Channels out;
      Play(plugOf(each), TestSignal(2, 44100, 44100.0), &out, {512});
    }
    const RMSMM6& a = *plug->mRMSMeter;
    const RMSMM6& b = *plugOf(byHand)->mRMSMeter;
    EXPECT_EQ(Relaxed(a.mLongTermMS), Relaxed(b.mLongTermMS));
    EXPECT_EQ(Relaxed(a.mMomentaryMaxMS), Relaxed(b.mMomentaryMaxMS));
    EXPECT_EQ(Relaxed(a.mPeakMax), Relaxed(b.mPeakMax));
    EXPECT_GT(Relaxed(a.mLongTermMS), 0.0);
    EXPECT_FALSE(plug->mInParamChange);
    engine.FreeInstance(byHand);
  }
}

// What the plug-in reports to the host comes straight back control by control: each of the
// framework's operations that report or apply many parameters sets the meters up once, the
// editor's change of one setting too, a factory preset chosen by either arrow, from the menu or
// by the runner's --preset, and a user preset from the menu. A slot that cannot be restored
// reports nothing.
TEST_F(ParamChanges, EachReportToTheHostIsOneChange) {
  MacWorld::Reset();
  DigiHostEngine engine;
  std::string error;
  ASSERT_TRUE(engine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
  DigiHostInstance* instance = engine.CreateInstance('EFN2', 44100, 512, &error);
  ASSERT_NE(instance, nullptr) << error;
  Vexlora3* plug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(instance->GetMidiRefCon())->GetPlug());
  ASSERT_TRUE(instance->OpenEditor(&error)) << error;
  engine.RunEventLoop(1);
  IExtPresetMenu_SVG1* menu = nullptr;
  for (int i = 0; i < plug->GetGraphics()->GetNControls() && !menu; ++i)
    menu = dynamic_cast<IExtPresetMenu_SVG1*>(plug->GetGraphics()->GetControl(i));
  ASSERT_NE(menu, nullptr);
  // A press and release in the editor's window at the centre of one of the selector's areas.
  auto press = [&](const IRECTResize& area) {
    const IRECT r = menu->GetRectResize(area);
    EXPECT_EQ(instance->EditorMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2), noErr);
    EXPECT_EQ(instance->EditorMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2), noErr);
  };
  WDL_String file((mFolder.ProductFolder() + "Window.fxp").c_str());
  ASSERT_TRUE(instance->SetControlPlain(PARAM_RMS_WINDOW + PARAM_CONTROL_OFFSET, 2000.0));
  ASSERT_TRUE(plug->SaveProgramAsFXPName(&file, "Window"));
  // A user entry for the menu that none of the steps before it puts into slot 0.
  WDL_String mine((mFolder.ProductFolder() + "Mine.fxp").c_str());
  ASSERT_TRUE(instance->SetControlPlain(PARAM_RMS_WINDOW + PARAM_CONTROL_OFFSET, 4000.0));
  ASSERT_TRUE(plug->SaveProgramAsFXPName(&mine, "Mine"));
  plug->OnParamChange(CMD_RESCAN_PRESETS);
  // clang-format off
  const struct {
    const char* what;
    std::function<void()> act;
    int preset;  // the current preset after it, -1 for any
  } operations[] = {
      {"the program reported",           [&] { plug->InformHostOfProgramChange(); }, -1},
      {"every parameter reported",       [&] { plug->DirtyParameters(); }, -1},
      {"a preset file loaded",           [&] { EXPECT_TRUE(plug->LoadProgramFromFXP(&file, false)); }, -1},
      {"a preset file applied",          [&] { EXPECT_TRUE(plug->LoadProgramFromFXP(&file, true)); }, -1},
      {"the Type switch in the editor",  [&] { SetFromEditor(plug, PARAM_METER_TYPE, METER_TYPE_EBU); }, -1},
      {"the next preset's arrow",        [&] { press(menu->mNextArea); }, 1},
      {"the previous preset's arrow",    [&] { press(menu->mPrevArea); }, 0},
      {"a factory preset from the menu", [&] {
         MacWorld::ScriptMenuChoice({"Factory", "dB K-20"});
         press(menu->mNameArea);
         EXPECT_TRUE(MacWorld::MenuScriptErrors().empty()) << MacWorld::MenuScriptErrors().front();
       }, 11},
      // Restored through slot 0, which takes it over, name and all: its window (4000 ms, kept
      // as a normalized float) after "dB K-20"'s 600 ms.
      {"a user preset from the menu",    [&] {
         MacWorld::ScriptMenuChoice({"User", "Mine"});
         press(menu->mNameArea);
         EXPECT_TRUE(MacWorld::MenuScriptErrors().empty()) << MacWorld::MenuScriptErrors().front();
         EXPECT_NEAR(plug->mRMSWindow.Get(), 4000.0, 0.5);
         EXPECT_STREQ(plug->GetPresetName(0), "Mine");
       }, 0},
      // The runner's --preset, here "LU EBU R128".
      {"a factory preset by name",       [&] { EXPECT_TRUE(plug->RestoreFactoryPreset("LU EBU R128")); }, 3},
  };
  // clang-format on
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.what);
    const long setUps = plug->mSetUps;
    operation.act();
    EXPECT_EQ(plug->mSetUps - setUps, 1);
    if (operation.preset >= 0) {
      EXPECT_EQ(plug->GetCurrentPresetIdx(), operation.preset);
    }
  }
  instance->TakeEvents();
  const long setUps = plug->mSetUps;
  EXPECT_FALSE(plug->RestorePresetFromGUI(plug->GetNPresets()));
  EXPECT_EQ(plug->mSetUps, setUps);
  EXPECT_TRUE(instance->TakeEvents().empty());
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 3);
  EXPECT_FALSE(plug->mInParamChange);
  instance->CloseEditor();
  engine.UnloadBundle();
  MacWorld::Reset();
}

TEST_F(ParamChanges, ResetCommandRestartsBothMeters) {
  FillBoth();
  mPlug->OnParamChange(CMD_RESET_METERS);
  EXPECT_FALSE(RMSHoldsReadings());
  EXPECT_FALSE(EBUHoldsReadings());
}

// Commands 31 to 40 confirm the click or read the grip through the editor engine; with no
// button held there and the grip not dragged they change nothing, readings or not.
TEST_F(ParamChanges, EditorCommandsDoNothingWithoutAClickInTheEditor) {
  FillBoth();
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 2.0);
  mPlug->mResizePending = false;
  for (int code = CMD_MATCH_RMS_IL; code <= CMD_RESIZE_DRAG; ++code) {
    SCOPED_TRACE(code);
    mPlug->OnParamChange(code);
    EXPECT_EQ(mPlug->mRMSGain, 0.0);
    EXPECT_EQ(mPlug->mEBUGain, 0.0);
    EXPECT_EQ(mPlug->mGUIScale, 2.0);
    EXPECT_FALSE(mPlug->mResizePending);
    EXPECT_TRUE(RMSHoldsReadings());
    EXPECT_FALSE(mPlug->mInParamChange);
  }
}

// The click is confirmed by the engine's own mouse state: the button held, and for the logo
// control without shift.
TEST_F(ParamChanges, EditorCommandsActOnAClickHeldInTheEditor) {
  IGraphics* editor = mPlug->GetGraphics();
  ASSERT_NE(editor, nullptr);
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 2.0);
  editor->mMouseDown = true;
  editor->mLastMouseMod = IMouseMod(true, false, true, true);  // shift and control
  mPlug->OnParamChange(CMD_SCALE_RESET);
  EXPECT_EQ(mPlug->mGUIScale, 2.0) << "shift held: no reset";
  editor->mLastMouseMod = IMouseMod(true, false, false, true);
  mPlug->OnParamChange(CMD_SCALE_RESET);
  EXPECT_EQ(mPlug->mGUIScale, 1.0);
  EXPECT_TRUE(mPlug->mResizePending);

  FillBoth();
  mPlug->OnParamChange(CMD_MATCH_RMS_IL);
  EXPECT_NE(mPlug->mRMSGain, 0.0) << "a held click on a readout calibrates";
  EXPECT_FALSE(RMSHoldsReadings()) << "and restarts the meters";
}

TEST_F(ParamChanges, SaveAsDefaultAndRescan) {
  SetPlain(mPlug.get(), PARAM_EBU_REF_LEVEL, -16.0);
  mPlug->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
  EXPECT_TRUE(std::filesystem::exists(mFolder.RTASFolder() + "default.fxp"));

  WDL_String userFile((mFolder.ProductFolder() + "Mine.fxp").c_str());
  ASSERT_TRUE(mPlug->SaveProgramAsFXP(&userFile));
  mPlug->OnParamChange(CMD_RESCAN_PRESETS);
  ASSERT_EQ(mPlug->GetNPresets(), 18) << "17 factory presets and the user's file";
  EXPECT_STREQ(mPlug->GetPresetName(0), "Init");
  EXPECT_STREQ(mPlug->GetPresetName(16), "TASA Leq(M)");
  EXPECT_STREQ(mPlug->GetPresetName(17), "Mine");
  EXPECT_EQ(mPlug->mEBURefLevel, -16.0) << "reading the user file changes no setting";
  EXPECT_FALSE(mPlug->mInParamChange);
}

// The calibration behind a confirmed click on a readout: G' = RefLevel - (R - G), limited to
// the gain's range, into mirror and parameter, then both meters restart.
class Calibration : public ParamChanges {
 protected:
  void SetRMSLevels(double longTermDb, double momentaryMaxDb, double peakDb, double truePeak) {
    RMSMM6& m = *mPlug->mRMSMeter;
    m.mLongTermMS.store(std::pow(10.0, longTermDb / 10.0));
    m.mMomentaryMaxMS.store(std::pow(10.0, momentaryMaxDb / 10.0));
    m.mPeakMax.store(std::pow(10.0, peakDb / 20.0));
    m.mTruePeak[3].mMaxPeak.store(truePeak);
  }
};

TEST_F(Calibration, IntegratedRMSLevelSetsTheGainToMeetTheReference) {
  SetPlain(mPlug.get(), PARAM_RMS_GAIN, 2.0);
  PlaySome();
  SetRMSLevels(-20.0, -10.0, -3.0, 0.5);
  ClickReadout(mPlug.get(), CMD_MATCH_RMS_IL);
  EXPECT_DOUBLE_EQ(mPlug->mRMSGain, 4.0) << "-18 - (-20 - 2)";
  EXPECT_DOUBLE_EQ(Value(mPlug.get(), PARAM_RMS_GAIN), 4.0) << "mirror and parameter hold the same value";
  EXPECT_FALSE(RMSHoldsReadings()) << "the meters restart";
  EXPECT_FALSE(mPlug->mInParamChange);
}

TEST_F(Calibration, EachReadoutFeedsItsOwnFormula) {
  struct Row {
    int code;
    double gainBefore;
    double want;
  };
  // References -18 dBFS (RMS) and -23 LUFS (EBU).
  // clang-format off
  const std::vector<Row> rows = {
      {CMD_MATCH_RMS_IL, 0.0, 2.0},           // -20.0 -> -18
      {CMD_MATCH_RMS_ML_MAX, 1.0, -7.0},      // -10.0 + 0 offset
      {CMD_MATCH_RMS_PEAK_MAX, 0.0, -15.0},   // -3.0
      {CMD_MATCH_RMS_TP_MAX, 0.0, -12.0},     // 0.5 -> -6.0
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    SetPlain(mPlug.get(), PARAM_RMS_GAIN, r.gainBefore);
    SetRMSLevels(-20.0, -10.0, -3.0, 0.5);
    ClickReadout(mPlug.get(), r.code);
    EXPECT_NEAR(mPlug->mRMSGain, r.want, 1e-9);
    EXPECT_NEAR(Value(mPlug.get(), PARAM_RMS_GAIN), r.want, 1e-9);
  }

  // With "AVG+3" the level readings carry the offset; the reference applies with the offset
  // switch off as well.
  SetPlain(mPlug.get(), PARAM_RMS_METER_MODE, RMS_MODE_AVG3);
  SetPlain(mPlug.get(), PARAM_RMS_GAIN, 0.0);
  SetRMSLevels(-20.0, -10.0, -3.0, 0.5);
  ClickReadout(mPlug.get(), CMD_MATCH_RMS_IL);
  EXPECT_NEAR(mPlug->mRMSGain, -1.0, 1e-9) << "-18 - (-17)";
}

TEST_F(Calibration, EBUReadoutsFromRealAudio) {
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  PlaySome();
  const EBUMM6& m = *mPlug->mEBUMeter;
  const double il = RoundToTenth(Relaxed(m.mIntegrated.mLoudness));
  const double mlMax = RoundToTenth(MeanSquareToLoudness(Relaxed(m.mMomentary.mMax)));
  const double tp = RoundToTenth(AmplitudeToDb(Relaxed(m.mTruePeak[1].mMaxPeak)));
  ASSERT_GT(il, -70.0);

  ClickReadout(mPlug.get(), CMD_MATCH_EBU_IL);
  EXPECT_NEAR(mPlug->mEBUGain, -23.0 - il, 1e-9);
  EXPECT_NEAR(Value(mPlug.get(), PARAM_EBU_GAIN), -23.0 - il, 1e-9);
  EXPECT_FALSE(EBUHoldsReadings()) << "the meters restart";

  SetPlain(mPlug.get(), PARAM_EBU_GAIN, 0.0);
  PlaySome();
  ClickReadout(mPlug.get(), CMD_MATCH_EBU_ML_MAX);
  EXPECT_NEAR(mPlug->mEBUGain, -23.0 - mlMax, 1e-9);

  SetPlain(mPlug.get(), PARAM_EBU_GAIN, 0.0);
  PlaySome();
  ClickReadout(mPlug.get(), CMD_MATCH_EBU_TP_MAX);
  EXPECT_NEAR(mPlug->mEBUGain, -23.0 - tp, 1e-9) << "the louder channel's true peak";
}

TEST_F(Calibration, NewGainIsLimitedToTheGainRange) {
  SetPlain(mPlug.get(), PARAM_RMS_REF_LEVEL, 100.0);
  SetRMSLevels(-20.0, -10.0, -3.0, 0.5);
  ClickReadout(mPlug.get(), CMD_MATCH_RMS_IL);
  EXPECT_EQ(mPlug->mRMSGain, 60.0);
  EXPECT_EQ(Value(mPlug.get(), PARAM_RMS_GAIN), 60.0);
  SetPlain(mPlug.get(), PARAM_RMS_REF_LEVEL, -120.0);
  SetPlain(mPlug.get(), PARAM_RMS_GAIN, 0.0);
  SetRMSLevels(-20.0, -10.0, -3.0, 0.5);
  ClickReadout(mPlug.get(), CMD_MATCH_RMS_PEAK_MAX);
  EXPECT_EQ(mPlug->mRMSGain, -60.0);
}

// A reading at its floor holds no signal: a click on it changes nothing (a click on an empty
// peak readout would otherwise set +60 dB, which the outputs carry).
TEST_F(Calibration, ReadingsWithoutSignalChangeNothing) {
  SetPlain(mPlug.get(), PARAM_RMS_METER_MODE, RMS_MODE_AVG3);  // the offset must not lift -144
  SetPlain(mPlug.get(), PARAM_RMS_GAIN, 1.5);
  SetPlain(mPlug.get(), PARAM_EBU_GAIN, -2.5);
  for (int code = CMD_MATCH_RMS_IL; code <= CMD_MATCH_EBU_TP_MAX; ++code) {
    SCOPED_TRACE(code);
    // The spots of a meter type show in its own view only.
    SetPlain(mPlug.get(), PARAM_METER_TYPE, code <= CMD_MATCH_RMS_TP_MAX ? METER_TYPE_RMS : METER_TYPE_EBU);
    mPlug->OnParamChange(CMD_RESET_METERS);
    ClickReadout(mPlug.get(), code);
    EXPECT_EQ(mPlug->mRMSGain, 1.5);
    EXPECT_EQ(Value(mPlug.get(), PARAM_RMS_GAIN), 1.5);
    EXPECT_EQ(mPlug->mEBUGain, -2.5);
    EXPECT_EQ(Value(mPlug.get(), PARAM_EBU_GAIN), -2.5);
  }
  // The integrated loudness with data, at its gate and just above it.
  EBUMM6& ebu = *mPlug->mEBUMeter;
  ebu.mIntegrated.mCount.store(3);
  ebu.mIntegrated.mLoudness.store(-70.0);
  ClickReadout(mPlug.get(), CMD_MATCH_EBU_IL);
  EXPECT_EQ(mPlug->mEBUGain, -2.5);
  ebu.mIntegrated.mLoudness.store(-69.9);
  ClickReadout(mPlug.get(), CMD_MATCH_EBU_IL);
  EXPECT_NEAR(mPlug->mEBUGain, -23.0 - (-69.9 - -2.5), 1e-9);
}

TEST_F(Calibration, ReadingIsStoredEvenWhenItFailsTheGuard) {
  RMSMM6& m = *mPlug->mRMSMeter;
  m.mLongTermDb.store(0.0);
  m.mPeakMaxDb.store(0.0);
  ClickReadout(mPlug.get(), CMD_MATCH_RMS_IL);
  ClickReadout(mPlug.get(), CMD_MATCH_RMS_PEAK_MAX);
  EXPECT_EQ(Relaxed(m.mLongTermDb), -144.0);
  EXPECT_EQ(Relaxed(m.mPeakMaxDb), -144.0);
}

// The grip: s = sqrt((1 + dx/W) (1 + dy/H)) x scale within 1.0 .. 3.0, never an invalid scale.
TEST_F(ParamChanges, GripScalesByTheDragAndStaysInRange) {
  struct Row {
    double startScale;
    double dx, dy;
    double want;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {1.0, 61, 35, std::sqrt((1 + 61.0 / 616) * (1 + 35.0 / 352))},
      {2.0, 100, 0, std::sqrt(1 + 100.0 / 1232) * 2.0},
      {2.0, -1000, -500, 1.0},   // below 1 gives 1
      {2.9, 2000, 2000, 3.0},    // above 3 gives 3
      {2.0, -1300, 10, 1.0},     // past the left edge: negative factor
      {2.0, 10, -800, 1.0},      // past the top edge
      {1.0, -1400, -900, 1.0},   // past both: two negative factors
      {1.0, -5000, -5000, 1.0},
      {2.0, -1300, -800, 1.0},
      {2.0, -1232, 0, 1.0},      // factor exactly 0
      {2.0, 2000000000, 1, 3.0}, // as far as the mouse can go
      {2.0, -2000000000, 0, 1.0},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.startScale << " by " << r.dx << ", " << r.dy);
    SetPlain(mPlug.get(), PARAM_GUI_SCALE, r.startScale);
    mPlug->mResizePending = false;
    DragGrip(mPlug.get(), static_cast<int>(r.dx), static_cast<int>(r.dy));
    EXPECT_NEAR(mPlug->mGUIScale, r.want, 1e-12);
    EXPECT_EQ(mPlug->mGUIScaleX, mPlug->mGUIScale.Get());
    EXPECT_EQ(mPlug->mGUIScaleY, mPlug->mGUIScale.Get());
    EXPECT_NEAR(Value(mPlug.get(), PARAM_GUI_SCALE), r.want, 1e-9);
    EXPECT_TRUE(mPlug->mResizePending);
  }
  mPlug->mResizePending = false;
  DragGrip(mPlug.get(), 0, 0);
  EXPECT_FALSE(mPlug->mResizePending) << "the engine passes no drag without movement";
  // Nor does the command itself act on a grip that did not move since its press.
  int x, y;
  IGraphics* g = mPlug->GetGraphics();
  CentreOf(g, 176, &x, &y);
  IMouseMod mod(true);
  g->OnMouseDown(x, y, &mod);
  mPlug->OnParamChange(CMD_RESIZE_DRAG);
  g->OnMouseUp(x, y, &mod);
  EXPECT_FALSE(mPlug->mResizePending) << "a drag event without movement changes nothing";
}

TEST_F(ParamChanges, CtrlClickOnTheMakersNameResetsTheScale) {
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 2.5);
  mPlug->mResizePending = false;
  IGraphics* g = mPlug->GetGraphics();
  const int makersName = 13;
  Click(g, makersName);
  Click(g, makersName, IMouseMod(true, false, true, true));
  EXPECT_EQ(mPlug->mGUIScale, 2.5) << "a plain click and one with shift held change nothing";
  EXPECT_FALSE(mPlug->mResizePending);
  Click(g, makersName, IMouseMod(true, false, false, true));
  EXPECT_EQ(mPlug->mGUIScale, 1.0);
  EXPECT_EQ(mPlug->mGUIScaleX, 1.0);
  EXPECT_EQ(Value(mPlug.get(), PARAM_GUI_SCALE), 1.0);
  EXPECT_TRUE(mPlug->mResizePending);
}

}  // namespace
