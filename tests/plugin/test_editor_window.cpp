// The meter's editor in the simulated host's plug-in window, as a user meets it: opened by the
// host, drawn by its timer while audio plays, clicked and dragged with the window's mouse, and
// laid out anew by the host after the grip resized it.
#include <atomic>
#include <thread>

#include "CarbonWorld.h"
#include "SVGPresetMenu.h"
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

const uint32_t kRMSBackground = Rgb(0xf0, 0x91, 0x35);
const uint32_t kRMSBand = Rgb(0xe2, 0xd4, 0xb7);
const uint32_t kOrange = Rgb(0xf0, 0xa9, 0x38);
const uint32_t kCover = Rgb(0x3e, 0x3e, 0x3e);
const uint32_t kLit = Rgb(0xff, 0xc2, 0x45);

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    MacWorld::Reset();
    ASSERT_NO_FATAL_FAILURE(mHosted.Load('EFN2'));
    std::string error;
    ASSERT_TRUE(mHosted.instance->OpenEditor(&error)) << error;
    mEngine().RunEventLoop(1);
  }
  void TearDown() override {
    if (mHosted.instance && mHosted.instance->IsEditorOpen()) mHosted.instance->CloseEditor();
    mEngine().UnloadBundle();
    EXPECT_TRUE(MacWorld::CarbonMisuses().empty()) << "first: " << MacWorld::CarbonMisuses().front();
    MacWorld::Reset();
  }

  DigiHostEngine& mEngine() { return mHosted.engine; }
  DigiHostInstance* Instance() { return mHosted.instance; }
  Vexlora3* Plug() { return mHosted.plug; }
  const MacWindowPixels& Pixels() { return *Instance()->GetEditorPixels(); }

  // Half a second of a stereo tone with the given peaks.
  void PlayTone(float left, float right) {
    std::vector<float> l(24000), r(24000), outL(24000), outR(24000);
    for (int i = 0; i < 24000; ++i) {
      const float s = static_cast<float>(std::sin(2.0 * M_PI * 997.0 * i / 48000.0));
      l[i] = left * s;
      r[i] = right * s;
    }
    l[100] = left;
    r[100] = right;
    for (int pos = 0; pos < 24000; pos += 480) {
      const float* in[2] = {l.data() + pos, r.data() + pos};
      float* out[2] = {outL.data() + pos, outR.data() + pos};
      Instance()->Render(in, out, 480);
    }
  }

  // A click of the window's mouse at the centre of control idx, with Carbon's modifiers.
  void ClickControl(int idx, UInt32 modifiers = 0) {
    int x, y;
    CentreOf(Plug()->GetGraphics(), idx, &x, &y);
    EXPECT_EQ(Instance()->EditorMouseDown(x, y, modifiers), noErr);
    EXPECT_EQ(Instance()->EditorMouseUp(x, y, modifiers), noErr);
  }

  // The preset selector's name clicked in the window, its menu answered with path.
  void ChoosePreset(std::vector<std::string> path) {
    IExtPresetMenu_SVG1* menu = nullptr;
    for (int i = 0; i < Plug()->GetGraphics()->GetNControls() && !menu; ++i)
      menu = dynamic_cast<IExtPresetMenu_SVG1*>(Plug()->GetGraphics()->GetControl(i));
    ASSERT_NE(menu, nullptr);
    const IRECT name = menu->GetRectResize(menu->mNameArea);
    MacWorld::ScriptMenuChoice(std::move(path));
    EXPECT_EQ(Instance()->EditorMouseDown((name.L + name.R) / 2, (name.T + name.B) / 2), noErr);
    EXPECT_EQ(Instance()->EditorMouseUp((name.L + name.R) / 2, (name.T + name.B) / 2), noErr);
    EXPECT_TRUE(MacWorld::MenuScriptErrors().empty()) << MacWorld::MenuScriptErrors().front();
    mEngine().RunEventLoop(1);
    mNameShown = menu->mNameText.Get();
  }
  // "Save Preset..." answered with a file of the user folder.
  void SavePreset(const std::string& fileName) {
    MacWorld::ScriptPanelAnswer(1, mHosted.folder.ProductFolder() + fileName);
    ChoosePreset({"Save Preset..."});
  }

  HostedMeter mHosted;
  std::string mNameShown;  // in the preset selector after the last choice
};

TEST_F(EditorWindow, TheHostsWindowShowsTheLiveMeters) {
  ASSERT_TRUE(Plug()->mGUIOpened);
  PlayTone(0.0631f, 1.02f);
  mEngine().RunEventLoop(2);
  ASSERT_NE(Instance()->GetEditorPixels(), nullptr);
  EXPECT_TRUE(WritePNG(Pixels(), "editor-window"));
  EXPECT_EQ(Pixels().Pixel(150, 15), kRMSBackground);
  EXPECT_EQ(Pixels().Pixel(390, 200), kRMSBand);
  EXPECT_EQ(Pixels().Pixel(416, static_cast<int>(328 - 0.25 * 216)), kOrange) << "the left bar at -24 dB";
  EXPECT_EQ(Pixels().Pixel(416, static_cast<int>(328 - 0.75 * 216)), kCover);
  EXPECT_EQ(Pixels().Pixel(416, 109), kCover) << "its LED stays dark";
  EXPECT_EQ(Pixels().Pixel(448, 109), kLit) << "the right channel is over";
  EXPECT_EQ(TextOf(Plug()->GetGraphics(), Plug()->mBarValueControls[1]), " 0.2");
}

TEST_F(EditorWindow, ClicksInTheWindowCalibrateAndResetTheScale) {
  PlayTone(0.1f, 0.1f);
  mEngine().RunEventLoop(1);
  const double before = Plug()->mRMSGain;
  ClickControl(SpotFor(Plug()->GetGraphics(), CMD_MATCH_RMS_PEAK_MAX));
  EXPECT_NEAR(Plug()->mRMSGain, -18.0 - (-20.0 - before), 0.05) << "the peak maximum meets the reference";
  EXPECT_NEAR(mHosted.instance->GetControlPlain(PARAM_RMS_GAIN + PARAM_CONTROL_OFFSET), Plug()->mRMSGain, 0.05)
      << "and the host's control follows";

  mHosted.SetPlain(PARAM_GUI_SCALE, 2.0);
  Plug()->mResizePending = false;
  ClickControl(13, shiftKey | controlKey);
  EXPECT_EQ(Plug()->mGUIScale, 2.0) << "shift held: no reset";
  ClickControl(13, controlKey);
  EXPECT_EQ(Plug()->mGUIScale, 1.0);
  EXPECT_TRUE(Plug()->mResizePending);
}

// A user preset chosen from the menu lives in slot 0; saved from there under a new name, slot 0
// holds the settings under the name just saved, through the rescan that lists the new file.
TEST_F(EditorWindow, SavingFromAChosenUserPresetShowsTheNameJustSavedOverTheSameSettings) {
  ASSERT_TRUE(mHosted.SetPlain(PARAM_RMS_REF_LEVEL, -14.0));
  ASSERT_NO_FATAL_FAILURE(SavePreset("Loud.fxp"));
  EXPECT_EQ(mNameShown, "Loud") << "saved from \"Init\"";
  ASSERT_NO_FATAL_FAILURE(ChoosePreset({"Factory", "dB K-20"}));
  ASSERT_EQ(Plug()->mRMSRefLevel, -20.0);
  ASSERT_NO_FATAL_FAILURE(ChoosePreset({"User", "Loud"}));
  ASSERT_EQ(Plug()->GetCurrentPresetIdx(), 0);
  ASSERT_EQ(mNameShown, "Loud");
  ASSERT_NEAR(Plug()->mRMSRefLevel, -14.0, 1e-4) << "as the file's single precision holds it";
  const double rmsRef = Plug()->mRMSRefLevel;

  ASSERT_TRUE(mHosted.SetPlain(PARAM_EBU_REF_LEVEL, -16.0));
  ASSERT_NO_FATAL_FAILURE(SavePreset("Loud -16.fxp"));
  EXPECT_EQ(MacWorld::PanelsShown().back().fFile, "Loud") << "the panel offers the chosen name";
  EXPECT_EQ(Plug()->GetCurrentPresetIdx(), 0);
  EXPECT_EQ(mNameShown, "Loud -16");
  EXPECT_EQ(Plug()->mRMSRefLevel, rmsRef);
  EXPECT_EQ(Plug()->mEBURefLevel, -16.0);

  // The menu lists the new file and checks slot 0 under the saved name; restoring that slot
  // keeps the settings.
  ASSERT_NO_FATAL_FAILURE(ChoosePreset({"Factory", "Loud -16"}));
  const MacMenuShown& shown = MacWorld::PopupsShown().back().fMenu;
  ASSERT_GE(shown.fItems.size(), 2u);
  const MacMenuItemShown& factory = shown.fItems[shown.fItems.size() - 2];
  const MacMenuItemShown& user = shown.fItems.back();
  ASSERT_EQ(user.fText, "User");
  ASSERT_EQ(user.fSubmenu.size(), 1u);
  std::vector<std::string> users;
  for (const MacMenuItemShown& item : user.fSubmenu[0].fItems) users.push_back(item.fText);
  EXPECT_EQ(users, (std::vector<std::string>{"Loud -16", "Loud"}));
  ASSERT_EQ(factory.fSubmenu.size(), 1u);
  EXPECT_TRUE(factory.fSubmenu[0].fItems.at(0).fChecked);
  EXPECT_EQ(mNameShown, "Loud -16");
  EXPECT_EQ(Plug()->mRMSRefLevel, rmsRef);
  EXPECT_EQ(Plug()->mEBURefLevel, -16.0);
}

TEST_F(EditorWindow, TheGripResizesAndTheHostLaysTheWindowOutAnew) {
  // Dragged by (61, 35) from the grip: sqrt((1 + 61/616)(1 + 35/352)) = 1.0989.
  EXPECT_EQ(Instance()->EditorMouseDown(608, 344), noErr);
  EXPECT_EQ(Instance()->EditorMouseDragged(669, 379), noErr);
  EXPECT_EQ(Instance()->EditorMouseUp(669, 379), noErr);
  const double scale = std::sqrt((1 + 61.0 / 616) * (1 + 35.0 / 352));
  EXPECT_NEAR(Plug()->mGUIScale, scale, 1e-9);
  mEngine().RunEventLoop(1);  // the tick resizes the engine, which asks the host
  mEngine().RunEventLoop(2);  // the host lays its window out anew and the editor draws
  const int w = static_cast<int>(616 * scale);
  const int h = static_cast<int>(352 * scale);
  EXPECT_EQ(Instance()->GetEditorRect().right, w);
  EXPECT_EQ(Instance()->GetEditorRect().bottom, h);
  EXPECT_EQ(*Plug()->GetGraphics()->GetControl(176)->GetRECT(), IRECT(w - 16, h - 16, w, h));
  EXPECT_EQ(Pixels().Pixel(w - 2, static_cast<int>(40 * scale)), kRMSBand) << "the band reaches the new right edge";
  EXPECT_EQ(Pixels().Pixel(5, h - 5), kRMSBackground);
  EXPECT_TRUE(WritePNG(Pixels(), "editor-window-resized"));
}

// Captions must not change while the editor thread draws them: from another thread they wait for
// the next tick while the view is open, and change at once while it is closed for a resize.
TEST_F(EditorWindow, CaptionsFromAnotherThreadWaitForTheNextTickWhileTheViewIsOpen) {
  IGraphics* g = Plug()->GetGraphics();
  auto fromHost = [this](int type) {
    std::thread host([this, type] { mHosted.SetPlain(PARAM_METER_TYPE, type); });
    host.join();
  };
  fromHost(METER_TYPE_EBU);
  EXPECT_EQ(Plug()->mMeterType, METER_TYPE_EBU);
  EXPECT_EQ(TextOf(g, Plug()->mBarCaptionControl), "Peak") << "not yet";
  EXPECT_TRUE(g->GetControl(Plug()->mEBUControls.Get()[0])->IsHidden());
  mEngine().RunEventLoop(1);
  EXPECT_EQ(TextOf(g, Plug()->mBarCaptionControl), "True Peak");
  EXPECT_FALSE(g->GetControl(Plug()->mEBUControls.Get()[0])->IsHidden());
  EXPECT_EQ(Pixels().Pixel(150, 15), Rgb(0x4e, 0x79, 0xa3)) << "the EBU view shows";

  // The grip asks for a new size: the tick closes the view and the host lays the window out
  // on the loop's next turn. In between another thread's captions change at once.
  EXPECT_EQ(Instance()->EditorMouseDown(608, 344), noErr);
  EXPECT_EQ(Instance()->EditorMouseDragged(640, 360), noErr);
  EXPECT_EQ(Instance()->EditorMouseUp(640, 360), noErr);
  mEngine().RunEventLoop(1);
  ASSERT_FALSE(g->WindowIsOpen());
  fromHost(METER_TYPE_RMS);
  EXPECT_EQ(TextOf(g, Plug()->mBarCaptionControl), "Peak");
  mEngine().RunEventLoop(1);
  ASSERT_TRUE(g->WindowIsOpen());

  // Captions left due when the host closes the view before its tick come with the next opening.
  fromHost(METER_TYPE_EBU);
  Instance()->CloseEditor();
  EXPECT_EQ(TextOf(g, Plug()->mBarCaptionControl), "Peak");
  std::string error;
  ASSERT_TRUE(Instance()->OpenEditor(&error)) << error;
  EXPECT_EQ(TextOf(g, Plug()->mBarCaptionControl), "True Peak");
}

// The editor's thread turns the host's event loop while the render thread plays and a host
// thread changes the meter type, the offsets and the GUI scale: the resizes close and reopen
// the view in between.
TEST_F(EditorWindow, TheLoopTurnsWhileTheHostRendersAndChangesTypeOffsetsAndScale) {
  const Channels signal = TestSignal(2, 48000, 48000.0);
  Instance()->StartRendering(480, [&signal](float** in, int nIn, int nFrames, int64_t pos) {
    for (int c = 0; c < nIn; ++c)
      for (int i = 0; i < nFrames; ++i) in[c][i] = signal[c % 2][(pos + i) % 48000];
  });
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int round = 0; !stop.load(); ++round) {
      mHosted.SetPlain(PARAM_METER_TYPE, round % 2);
      mHosted.SetPlain(PARAM_RMS_OFFSET, (round / 2) % 2);
      mHosted.SetPlain(PARAM_EBU_OFFSET, (round / 3) % 2);
      if (round % 4 == 0) mHosted.SetPlain(PARAM_GUI_SCALE, 1.0 + (round / 4 % 3) * 0.5);
      std::this_thread::yield();
    }
  });
  // At least 60 turns, and on until a block has been rendered and a scale change has reached the
  // window: on a loaded machine the render and host threads may not have run within the first 60.
  auto waiting = [this] { return Instance()->GetBlocksRendered() == 0 || Instance()->GetEditorLayouts() <= 1; };
  for (int turn = 0; turn < 60 || (waiting() && turn < 1000000); ++turn) {
    mEngine().RunEventLoop(1);
    if (turn % 20 == 0) Instance()->ExposeEditor();
  }
  stop.store(true);
  host.join();
  Instance()->StopRendering();
  EXPECT_GT(Instance()->GetBlocksRendered(), 0);
  EXPECT_GT(Instance()->GetEditorLayouts(), 1) << "the scale changes reached the window";

  mEngine().RunEventLoop(3);
  const bool ebu = Plug()->mMeterType == METER_TYPE_EBU;
  EXPECT_EQ(TextOf(Plug()->GetGraphics(), Plug()->mBarCaptionControl), ebu ? "True Peak" : "Peak");
  EXPECT_EQ(Instance()->GetEditorRect().right, static_cast<int>(616 * Plug()->mGUIScaleX));
}

// The host opens the editor of an instance whose "default.fxp" holds GUI scale 2: the first
// opening resizes it, once.
TEST(EditorWindowDefaults, FirstOpeningTakesTheScaleOfTheDefaultPresetOnce) {
  MacWorld::Reset();
  {
    HostedMeter hosted;
    {
      auto writer = NewPlug();
      SetPlain(writer.get(), PARAM_GUI_SCALE, 2.0);
      writer->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
    }
    ASSERT_NO_FATAL_FAILURE(hosted.Load('EFN2'));
    Vexlora3* plug = hosted.plug;
    IGraphics* g = plug->GetGraphics();
    EXPECT_EQ(plug->mGUIScaleX, 2.0);
    EXPECT_EQ(g->GetWidth(), 616) << "the engine keeps its first size until opened";

    std::string error;
    ASSERT_TRUE(hosted.instance->OpenEditor(&error)) << error;
    EXPECT_EQ(g->GetWidth(), 1232);
    EXPECT_EQ(g->GetHeight(), 704);
    EXPECT_EQ(*g->GetControl(176)->GetRECT(), IRECT(1216, 688, 1232, 704)) << "the controls followed";
    EXPECT_EQ(plug->mSVGScene.Get(32)->mLayers.Get(1)->mAtoms.Get(0)->mScaleY, 2.0) << "the scene too";
    EXPECT_EQ(hosted.engine.GetTokens().size(), 1u) << "the host is asked to lay its window out anew";
    hosted.engine.RunEventLoop(2);
    EXPECT_EQ(hosted.instance->GetEditorRect().right, 1232);
    EXPECT_EQ(hosted.instance->GetEditorRect().bottom, 704);
    EXPECT_EQ(hosted.instance->GetEditorPixels()->Pixel(1232 - 5, 400), kRMSBand);

    hosted.instance->CloseEditor();
    ASSERT_TRUE(hosted.instance->OpenEditor(&error)) << error;
    EXPECT_EQ(hosted.engine.GetTokens().size(), 1u) << "a later opening does not resize";

    // A scale from the host reaches the window at the next tick and the host's layout after it.
    hosted.SetPlain(PARAM_GUI_SCALE, 1.5);
    hosted.engine.RunEventLoop(2);
    EXPECT_EQ(hosted.engine.GetTokens().size(), 2u);
    EXPECT_EQ(hosted.instance->GetEditorRect().right, 924);
    EXPECT_EQ(*g->GetControl(176)->GetRECT(), IRECT(908, 512, 924, 528));
    hosted.instance->CloseEditor();
  }
  EXPECT_TRUE(MacWorld::CarbonMisuses().empty()) << "first: " << MacWorld::CarbonMisuses().front();
  MacWorld::Reset();
}

}  // namespace
