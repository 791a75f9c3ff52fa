// The meter's editor in the simulated host's plug-in window: its bars and readouts following the
// audio that the render thread plays while the editor's timer runs, "GUI Scale" changed from the
// grip and from the host, the first opening at the scale of "default.fxp", closing, reopening,
// the automation click, and freeing it all.
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "CarbonWorld.h"
#include "DigiHostEngine.h"
#include "FicHost.h"
#include "IPlugProcess.h"
#include "LoopWhilePlaying.h"
#include "SVGControls.h"
#include "TestPictures.h"
#include "WindowWorldChecks.h"
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

const uint32_t kBarCover = 0xFF3E3E3Eu;
const uint32_t kEBUBackground = 0xFF4E79A3u;

class HostedEditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    MacWorld::Reset();
    std::string error;
    ASSERT_TRUE(mEngine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
  }
  void TearDown() override {
    mEngine.UnloadBundle();
    ExpectWindowWorldLeftEmpty();
    MacWorld::Reset();
  }

  // A stereo instance of the EBU meter with its editor open in the host's window.
  void Open(bool ebu = true) {
    std::string error;
    mInstance = mEngine.CreateInstance('EFN2', 48000, 512, &error);
    ASSERT_NE(mInstance, nullptr) << error;
    mPlug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(mInstance->GetMidiRefCon())->GetPlug());
    if (ebu) mInstance->SetControlPlain(PARAM_METER_TYPE + PARAM_CONTROL_OFFSET, METER_TYPE_EBU);
    ASSERT_TRUE(mInstance->OpenEditor(&error)) << error;
  }
  IGraphics* Graphics() const { return mPlug->GetGraphics(); }
  const MacWindowPixels& Pixels() const { return *mInstance->GetEditorPixels(); }
  // The window's content, which the host makes as large as the view.
  int WindowWidth() const { return Pixels().WidthPoints(); }
  int WindowHeight() const { return Pixels().HeightPoints(); }
  const IRECT& RectOf(int control) const { return *Graphics()->GetControl(control)->GetRECT(); }
  std::string Shown(int control) const {
    auto* text = dynamic_cast<ITextControl_SVG1*>(Graphics()->GetControl(control));
    return text ? text->mStr.Get() : "";
  }
  // The part of a bar that its cover leaves lit, 0 to 1, read from the window's pixels down its
  // middle.
  double LitPart(int channel) const {
    const IRECT& r = RectOf(mPlug->mBarControls[channel]);
    const int x = (r.L + r.R) / 2;
    int covered = 0;
    while (r.T + covered < r.B && Pixels().Pixel(x, r.T + covered) == kBarCover) ++covered;
    return 1.0 - static_cast<double>(covered) / r.H();
  }
  // Turns the host's event loop on this thread, the editor's, until done says so; false when
  // it does not within two seconds of audio in blocks of 512 frames, several times what the
  // meters need to settle on a level (the momentary loudness's 400 ms, read every 100 ms).
  template <class Done>
  bool LoopUntil(Done done) {
    return LoopWhilePlaying(mEngine, *mInstance, 2 * 48000 / 512, done);
  }

  UserFolder mFolder;  // outlives the engine and its instances
  DigiHostEngine mEngine;
  DigiHostInstance* mInstance = nullptr;
  Vexlora3* mPlug = nullptr;
};

// The bar's share of its height at a level, on its -60 to +12 dB scale.
double BarPart(double db) { return (db + 60.0) / 72.0; }

}  // namespace

TEST_F(HostedEditorWindow, BarsAndReadoutsFollowTheAudioThatTheRenderThreadPlays) {
  Open();
  ASSERT_FALSE(HasFatalFailure());
  const Rect view = mInstance->GetEditorRect();
  EXPECT_EQ(view.right, 616);
  EXPECT_EQ(view.bottom, 352);
  EXPECT_EQ(WindowWidth(), 616);
  EXPECT_EQ(WindowHeight(), 352);

  // A 1 kHz sine in both channels, at -20 dBFS and then at -6 dBFS: its loudness reads the same.
  std::atomic<double> level{-20.0};
  mEngine.Play();
  mInstance->StartRendering(512, [&level](float** in, int nIn, int nFrames, int64_t pos) {
    const double a = std::pow(10.0, level.load() / 20.0);
    for (int c = 0; c < nIn; ++c)
      for (int s = 0; s < nFrames; ++s) in[c][s] = static_cast<float>(a * std::sin(2.0 * M_PI * (pos + s) / 48.0));
  });
  const int momentary = mPlug->mEBUMLControl;
  ASSERT_TRUE(LoopUntil([&] { return Shown(momentary) == "-20.0"; })) << Shown(momentary);
  ASSERT_TRUE(LoopUntil([&] { return std::fabs(LitPart(0) - BarPart(-20.0)) < 0.02; })) << LitPart(0);
  EXPECT_NEAR(LitPart(1), BarPart(-20.0), 0.02);
  EXPECT_LT(LitPart(2), 0.01) << "no third channel";
  Pixels().WritePNG(PicturePath("hosted-editor-minus-20.png"));
  const IRECT& field = RectOf(momentary);
  std::vector<uint32_t> quieter;
  for (int y = field.T; y < field.B; ++y)
    for (int x = field.L; x < field.R; ++x) quieter.push_back(Pixels().Pixel(x, y));

  level = -6.0;
  ASSERT_TRUE(LoopUntil([&] { return Shown(momentary) == "-6.0"; })) << Shown(momentary);
  ASSERT_TRUE(LoopUntil([&] { return std::fabs(LitPart(0) - BarPart(-6.0)) < 0.02; })) << LitPart(0);
  Pixels().WritePNG(PicturePath("hosted-editor-minus-6.png"));
  int changed = 0;
  size_t i = 0;
  for (int y = field.T; y < field.B; ++y)
    for (int x = field.L; x < field.R; ++x) changed += Pixels().Pixel(x, y) != quieter[i++] ? 1 : 0;
  EXPECT_GT(changed, 50) << "the momentary loudness readout shows its new text";

  // The editor closes and opens again while the audio plays.
  mInstance->CloseEditor();
  std::string error;
  ASSERT_TRUE(mInstance->OpenEditor(&error)) << error;
  ASSERT_TRUE(LoopUntil([&] { return std::fabs(LitPart(0) - BarPart(-6.0)) < 0.02; })) << LitPart(0);
  EXPECT_EQ(Shown(momentary), "-6.0");
  mInstance->StopRendering();
}

TEST_F(HostedEditorWindow, TheFirstOpeningAtScaleTwoFromTheDefaultPresetOpensOnceMoreAtItsSize) {
  {
    auto writer = NewPlug();
    SetPlain(writer.get(), PARAM_GUI_SCALE, 2.0);
    SetPlain(writer.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
    writer->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
  }
  Open(false);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(Graphics()->WindowIsOpen()) << "the resize inside the first opening closed the editor";
  EXPECT_EQ(mEngine.GetTokens().size(), 1u);
  EXPECT_EQ(WindowWidth(), 616);

  mEngine.RunEventLoop(1);
  EXPECT_TRUE(Graphics()->WindowIsOpen());
  EXPECT_EQ(mInstance->GetEditorLayouts(), 2);
  EXPECT_EQ(mInstance->GetEditorRect().right, 1232);
  EXPECT_EQ(mInstance->GetEditorRect().bottom, 704);
  EXPECT_EQ(WindowWidth(), 1232);
  EXPECT_EQ(WindowHeight(), 704);
  Pixels().WritePNG(PicturePath("hosted-editor-default-scale-2.png"));
  EXPECT_EQ(Pixels().Pixel(2 * 8, 2 * 200), kEBUBackground);
  EXPECT_EQ(Pixels().Pixel(2 * 300, 2 * 340), kEBUBackground);
  EXPECT_LT(LitPart(0), 0.01) << "silence";
  mEngine.RunEventLoop(3);
  EXPECT_EQ(mEngine.GetTokens().size(), 1u) << "later openings keep the size";
  EXPECT_EQ(mInstance->GetEditorLayouts(), 2);
}

TEST_F(HostedEditorWindow, GUIScaleFromTheGripAndFromTheHostReopensTheViewAtTheNewSize) {
  Open();
  ASSERT_FALSE(HasFatalFailure());
  mEngine.RunEventLoop(1);
  const long scaleControl = PARAM_GUI_SCALE + PARAM_CONTROL_OFFSET;

  // The grip at the bottom right, dragged by a tenth of the editor's size.
  const IRECT grip = *mPlug->mResizeControl->GetRECT();
  const int x = (grip.L + grip.R) / 2;
  const int y = (grip.T + grip.B) / 2;
  EXPECT_EQ(mInstance->EditorMouseDown(x, y), noErr);
  EXPECT_EQ(mInstance->EditorMouseDragged(x + 62, y + 35), noErr);
  EXPECT_EQ(mInstance->EditorMouseUp(x + 62, y + 35), noErr);
  EXPECT_NEAR(mInstance->GetControlPlain(scaleControl), 1.1, 0.001) << "the grip wrote the scale back to the host";
  EXPECT_EQ(WindowWidth(), 616) << "until the editor's tick";

  mEngine.RunEventLoop(1);  // the tick resizes: the editor closes and asks the host
  EXPECT_FALSE(Graphics()->WindowIsOpen());
  EXPECT_EQ(mEngine.GetTokens().size(), 1u);
  mEngine.RunEventLoop(1);  // the host asks the size again and hands the port over again
  EXPECT_TRUE(Graphics()->WindowIsOpen());
  EXPECT_EQ(WindowWidth(), 677);
  EXPECT_EQ(WindowHeight(), 387);
  EXPECT_EQ(mInstance->GetEditorRect().right, 677);
  Pixels().WritePNG(PicturePath("hosted-editor-grip-1.1.png"));
  EXPECT_EQ(Pixels().Pixel(9, 220), kEBUBackground);

  // "GUI Scale" from the host.
  mInstance->SetControlPlain(scaleControl, 2.0);
  mEngine.RunEventLoop(2);
  EXPECT_TRUE(Graphics()->WindowIsOpen());
  EXPECT_EQ(WindowWidth(), 1232);
  EXPECT_EQ(WindowHeight(), 704);
  EXPECT_EQ(mEngine.GetTokens().size(), 2u);
  EXPECT_EQ(mInstance->GetEditorLayouts(), 3);
  Pixels().WritePNG(PicturePath("hosted-editor-host-scale-2.png"));
  EXPECT_EQ(Pixels().Pixel(2 * 8, 2 * 200), kEBUBackground);
  EXPECT_EQ(*mPlug->mResizeControl->GetRECT(), IRECT(1216, 688, 1232, 704)) << "the grip at the new scale";

  // The grip dragged past the window's left and top edges at once: the smallest editor.
  EXPECT_EQ(mInstance->EditorMouseDown(1224, 696), noErr);
  EXPECT_EQ(mInstance->EditorMouseDragged(1224 - 2500, 696 - 1500), noErr);
  EXPECT_EQ(mInstance->EditorMouseUp(1224 - 2500, 696 - 1500), noErr);
  EXPECT_EQ(mInstance->GetControlPlain(scaleControl), 1.0);
  mEngine.RunEventLoop(2);
  EXPECT_EQ(WindowWidth(), 616);
  EXPECT_EQ(WindowHeight(), 352);
}

TEST_F(HostedEditorWindow, TheAutomationClickOnTheGainFieldChoosesItsControl) {
  Open();
  ASSERT_FALSE(HasFatalFailure());
  mEngine.RunEventLoop(1);
  int gain = -1;
  for (int i = 0; i < Graphics()->GetNControls(); ++i) {
    IControl* control = Graphics()->GetControl(i);
    if (control->ParamIdx() == PARAM_EBU_GAIN && !control->IsHidden()) gain = i;
  }
  ASSERT_GE(gain, 0);
  const IRECT& r = RectOf(gain);
  mInstance->EditorMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, controlKey | cmdKey);
  mInstance->EditorMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2);
  EXPECT_EQ(mInstance->GetAutomationMenus(), std::vector<long>{PARAM_EBU_GAIN + PARAM_CONTROL_OFFSET});
  EXPECT_EQ(mPlug->GetParam(PARAM_EBU_GAIN)->mValue, 0.0) << "the editor took no click";
}

TEST_F(HostedEditorWindow, AnInstanceFreedWithItsEditorOpenTakesEverythingWithIt) {
  Open();
  ASSERT_FALSE(HasFatalFailure());
  mEngine.RunEventLoop(2);
  mInstance->CloseEditor();
  std::string error;
  ASSERT_TRUE(mInstance->OpenEditor(&error)) << error;
  mEngine.RunEventLoop(2);
  mEngine.FreeInstance(mInstance);
  EXPECT_EQ(MacWorld::LiveControls(), 0);
  EXPECT_TRUE(MacWorld::Timers().empty());

  // A host that frees the instance before its window.
  mEngine.SetFreesInstanceBeforeItsWindow(true);
  Open();
  ASSERT_FALSE(HasFatalFailure());
  mEngine.RunEventLoop(2);
  mEngine.FreeInstance(mInstance);
  EXPECT_EQ(MacWorld::LiveControls(), 0);
}
