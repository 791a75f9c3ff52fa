// The editor in the simulated host's plug-in window: opened from the view rectangle, the view
// and the port, drawn by the editor's timer while the render thread plays, resized by the
// host's re-layout, closed and opened again, and freed with its window in either order.
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "CPlugInView.h"
#include "CarbonWorld.h"
#include "HostedFixture.h"
#include "IGraphicsCarbon.h"
#include "IGraphicsMac.h"
#include "IPlugDigiView.h"
#include "LoopWhilePlaying.h"
#include "TestPictures.h"
#include "WindowWorldChecks.h"

namespace {

// Pixels are compared for exact equality, so the tests sample well inside each area: (150, 40) is
// the middle of the gain box, (40, 100) is on the level bar's centre line, (605, 340) is in the
// grip and (300, 200) is clear of all three.
const uint32_t kBackground = 0xFF3C3C5Au;
const uint32_t kBarBack = 0xFF141414u;
const uint32_t kBar = 0xFF00C800u;
const uint32_t kGainBox = 0xFFC87800u;
const uint32_t kGripColour = 0xFFC8C8C8u;

// How far up the test editor's level bar is lit, in window pixels, at the editor's scale.
int LitBarHeight(const MacWindowPixels& pixels, int scale) {
  // Follows the bar's centre column upwards from its bottom row and stops at the first pixel that
  // is not lit. At scale 1 that is x = 40 from row 331 up to row 20, so a full bar gives 312; at
  // scale 2 it is x = 80 from row 663 up to row 40.
  const int x = (kTestLevelBar.L + kTestLevelBar.R) / 2 * scale;
  int lit = 0;
  for (int y = kTestLevelBar.B * scale - 1; y >= kTestLevelBar.T * scale && pixels.Pixel(x, y) == kBar; --y) ++lit;
  return lit;
}

// Plays a factory that runs out of memory halfway through making a view.
CCustomView* ThrowingViewFactory() { throw std::bad_alloc(); }

}  // namespace

class EditorWindow : public Hosted {
 protected:
  // The simulated window world is emptied before the base fixture starts, and the editor is chosen
  // before a test calls Make, since the plug-in is configured at construction.
  void SetUp() override {
    MacWorld::Reset();
    Hosted::SetUp();
    gTestPlugConfig.macEditor = true;
  }
  void TearDown() override {
    // The order matters: the bundle is unloaded first, so whatever the window world still holds at
    // the check was left behind, and the reset comes after the check because it would hide such
    // leftovers.
    mEngine.UnloadBundle();
    ExpectWindowWorldLeftEmpty();
    MacWorld::Reset();
    Hosted::TearDown();
  }

  // Uses EXPECT because ASSERT needs a function that returns void. After a failed opening the test
  // therefore carries on with an instance whose editor is closed.
  DigiHostInstance* Open() {
    DigiHostInstance* instance = Make();
    std::string error;
    EXPECT_TRUE(instance->OpenEditor(&error)) << error;
    return instance;
  }
  // The cast holds because macEditor makes the plug-in attach this engine. It goes through mPlug,
  // so it must not be called once the instance has been freed.
  IGraphicsMac* Graphics() const { return static_cast<IGraphicsMac*>(mPlug->GetGraphics()); }
  // The editor's view in the host's window; null while the editor is closed.
  ControlRef Pane() const { return Graphics()->GetCarbonHost() ? Graphics()->GetCarbonHost()->GetView() : nullptr; }
  // The window's content, which the host makes as large as the view.
  static int ContentWidth(DigiHostInstance* instance) { return instance->GetEditorPixels()->WidthPoints(); }
  static int ContentHeight(DigiHostInstance* instance) { return instance->GetEditorPixels()->HeightPoints(); }
};

TEST_F(EditorWindow, OpensAtTheViewRectangleWithTheWindowsPortAndDrawsOnItsTimer) {
  DigiHostInstance* instance = Open();
  ASSERT_TRUE(instance->IsEditorOpen());
  const Rect r = instance->GetEditorRect();
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 352);
  EXPECT_EQ(r.right, 616);
  EXPECT_EQ(ContentWidth(instance), 616);
  EXPECT_EQ(ContentHeight(instance), 352);
  EXPECT_TRUE(Graphics()->WindowIsOpen()) << "the editor engine opened in the host's window";
  EXPECT_STREQ(Graphics()->GetGUIAPI(), "Carbon Composited GUI");
  EXPECT_EQ(mPlug->mGUIOpens, 1);
  EXPECT_TRUE(mPlug->mResizes.empty()) << "opened at its own size";
  // One timer at 30 ticks a second drives the drawing; a second one would mean an earlier opening
  // had not been cleaned up.
  ASSERT_EQ(MacWorld::Timers().size(), 1u);
  EXPECT_DOUBLE_EQ(MacWorld::Timers()[0].fInterval, 1.0 / 30);

  // Nothing is in the window's pixels until the timer has ticked, so the loop turns once before
  // they are read.
  mEngine.RunEventLoop(1);
  const MacWindowPixels& pixels = *instance->GetEditorPixels();
  pixels.WritePNG(PicturePath("editor-window-opened.png"));
  EXPECT_EQ(pixels.Pixel(300, 200), kBackground);
  EXPECT_EQ(pixels.Pixel(40, 100), kBarBack) << "the level bar, no audio yet";
  EXPECT_EQ(pixels.Pixel(150, 40), kGainBox);
  EXPECT_EQ(pixels.Pixel(605, 340), kGripColour);
  EXPECT_EQ(instance->GetEditorLayouts(), 1);
  EXPECT_TRUE(mEngine.GetTokens().empty());
}

TEST_F(EditorWindow, TheHostViewDrawingMakesTheNextTickRedrawEverything) {
  DigiHostInstance* instance = Open();
  // Lets the first drawing finish, so that the next tick starts with nothing to redraw and its
  // empty area gives a baseline for the one after ExposeEditor.
  mEngine.RunEventLoop(2);
  MacWorld::FireTimers(1);
  EXPECT_EQ(MacWorld::NeedsDisplay(Pane()).size.width, 0) << "nothing is dirty";
  instance->ExposeEditor();
  MacWorld::FireTimers(1);
  const HIRect marked = MacWorld::NeedsDisplay(Pane());
  EXPECT_EQ(marked.size.width, 616);
  EXPECT_EQ(marked.size.height, 352);
}

TEST_F(EditorWindow, TheLevelBarFollowsTheAudioWhileTheRenderThreadPlays) {
  DigiHostInstance* instance = Open();
  // Atomic because the render thread reads it while this thread changes it. The callback holds a
  // reference, so rendering must stop before this variable goes out of scope.
  std::atomic<float> amplitude{0.5f};
  mEngine.Play();
  // The sine repeats every 48 samples, so each block of 256 contains its crest and the block's
  // peak equals the amplitude wherever the block starts.
  instance->StartRendering(256, [&amplitude](float** in, int nIn, int nFrames, int64_t pos) {
    const float a = amplitude.load();
    for (int c = 0; c < nIn; ++c)
      for (int s = 0; s < nFrames; ++s) in[c][s] = a * static_cast<float>(std::sin(2.0 * M_PI * (pos + s) / 48.0));
  });
  // The editor's thread turns the host's event loop while the audio plays. The bar shows the
  // last block's peak: a block wholly at the new amplitude (the one under way at a change may
  // not be) is enough; a few are allowed.
  auto barReaches = [&](int height) {
    // Two pixels of slack absorb the rounding between a peak and whole rows of the bar.
    return LoopWhilePlaying(mEngine, *instance, 4,
                            [&] { return std::abs(LitBarHeight(*instance->GetEditorPixels(), 1) - height) <= 2; });
  };
  // The bar is 312 high, so an amplitude of 0.5 should light about 156 rows and 0.25 about 78.
  const int barHeight = kTestLevelBar.H();
  EXPECT_TRUE(barReaches(barHeight / 2)) << "at half scale: " << LitBarHeight(*instance->GetEditorPixels(), 1);
  instance->GetEditorPixels()->WritePNG(PicturePath("editor-window-level-half.png"));
  amplitude = 0.25f;
  EXPECT_TRUE(barReaches(barHeight / 4)) << "at a quarter: " << LitBarHeight(*instance->GetEditorPixels(), 1);
  instance->StopRendering();
  EXPECT_GT(instance->GetBlocksRendered(), 0);
}

TEST_F(EditorWindow, AResizeFromTheEditorIsAnsweredOnTheLoopsNextTurnAtTheNewSize) {
  DigiHostInstance* instance = Open();
  mEngine.RunEventLoop(1);
  // The user drags the grip.
  EXPECT_EQ(instance->EditorMouseDown(605, 340), noErr);
  EXPECT_EQ(instance->EditorMouseDragged(610, 345), noErr);
  EXPECT_EQ(instance->EditorMouseUp(610, 345), noErr);

  mEngine.RunEventLoop(1);  // the tick resizes the engine: the editor closes and asks the host
  EXPECT_FALSE(Graphics()->WindowIsOpen());
  EXPECT_EQ(mPlug->mGUICloses, 1) << "the plug-in hears of the closing";
  EXPECT_TRUE(MacWorld::Timers().empty());
  EXPECT_EQ(mPlug->mResizes, std::vector<int>{1});
  EXPECT_EQ(mEngine.GetTokens().size(), 1u);
  // The host answers on a later turn because the request comes from inside the editor's own tick;
  // laying the window out there would rebuild the view while its code is still running.
  EXPECT_EQ(instance->GetEditorLayouts(), 1) << "not answered inside the request";
  EXPECT_EQ(ContentWidth(instance), 616);

  mEngine.RunEventLoop(1);  // the host lays its window out anew and hands the port over again
  EXPECT_EQ(instance->GetEditorLayouts(), 2);
  EXPECT_EQ(instance->GetEditorRect().right, 1232);
  EXPECT_EQ(instance->GetEditorRect().bottom, 704);
  EXPECT_EQ(ContentWidth(instance), 1232);
  EXPECT_EQ(ContentHeight(instance), 704);
  EXPECT_TRUE(Graphics()->WindowIsOpen());
  EXPECT_EQ(mPlug->mGUIOpens, 2);
  const MacWindowPixels& pixels = *instance->GetEditorPixels();
  pixels.WritePNG(PicturePath("editor-window-resized.png"));
  // The points are doubled along with the scale: the middle of the gain box moves from (150, 40)
  // to (300, 80).
  EXPECT_EQ(pixels.Pixel(2 * 150, 2 * 40), kGainBox) << "the controls followed the scale";
  EXPECT_EQ(pixels.Pixel(2 * 605, 2 * 340), kGripColour);
  EXPECT_EQ(pixels.Pixel(2 * 300, 2 * 200), kBackground);
  EXPECT_EQ(MacWorld::Timers().size(), 1u);
  // More turns must bring neither a layout nor a token, so reopening at the new size does not
  // itself ask for another resize.
  mEngine.RunEventLoop(3);
  EXPECT_EQ(instance->GetEditorLayouts(), 2);
  EXPECT_EQ(mEngine.GetTokens().size(), 1u);
}

TEST_F(EditorWindow, TheFirstOpeningAtTheScaleOfItsDefaultsClosesAndOpensOnceMore) {
  // Set before Open, whose Make constructs the plug-in that reads it.
  gTestPlugConfig.openScale = 2;
  DigiHostInstance* instance = Open();
  EXPECT_FALSE(Graphics()->WindowIsOpen()) << "the resize inside the opening closed it again";
  EXPECT_EQ(mPlug->mGUICloses, 1) << "the plug-in hears of the closing";
  EXPECT_EQ(mPlug->mResizes, std::vector<int>{1});
  EXPECT_EQ(mEngine.GetTokens().size(), 1u);
  // The request has been sent but the loop has not turned, so the window is still at the old size
  // although the editor inside it has closed.
  EXPECT_EQ(ContentWidth(instance), 616);

  mEngine.RunEventLoop(1);
  EXPECT_TRUE(Graphics()->WindowIsOpen());
  EXPECT_EQ(ContentWidth(instance), 1232);
  EXPECT_EQ(ContentHeight(instance), 704);
  EXPECT_EQ(mPlug->mGUIOpens, 2);
  // If each opening asked for the scale again, every new layout would close the editor and the two
  // would go round without end.
  EXPECT_EQ(mPlug->mResizes, std::vector<int>{1}) << "only the first opening resizes";
  const MacWindowPixels& pixels = *instance->GetEditorPixels();
  pixels.WritePNG(PicturePath("editor-window-opened-at-2.png"));
  EXPECT_EQ(pixels.Pixel(2 * 150, 2 * 40), kGainBox);
  EXPECT_EQ(pixels.Pixel(2 * 40, 2 * 100), kBarBack);
  EXPECT_EQ(pixels.Pixel(2 * 605, 2 * 340), kGripColour);
}

TEST_F(EditorWindow, ClosesAndOpensAgainAndGoesWithItsInstance) {
  DigiHostInstance* instance = Open();
  mEngine.RunEventLoop(1);
  instance->CloseEditor();
  EXPECT_FALSE(instance->IsEditorOpen());
  EXPECT_FALSE(Graphics()->WindowIsOpen());
  EXPECT_TRUE(MacWorld::Timers().empty());
  EXPECT_EQ(MacWorld::LiveControls(), 0);
  EXPECT_EQ(mPlug->mGUICloses, 1) << "the plug-in hears of the closing";
  // The plug-in counts closings that reach it while the engine's window is still open; zero means
  // it is told afterwards.
  EXPECT_EQ(mPlug->mWindowsOpenAtClose, 0) << "once the window is gone";
  instance->CloseEditor();  // closed already: nothing
  EXPECT_EQ(mPlug->mGUICloses, 1);

  std::string error;
  ASSERT_TRUE(instance->OpenEditor(&error)) << error;
  mEngine.RunEventLoop(1);
  EXPECT_EQ(instance->GetEditorPixels()->Pixel(150, 40), kGainBox);
  EXPECT_EQ(mPlug->mGUIOpens, 2);
  instance->CloseEditor();
  EXPECT_EQ(mPlug->mGUICloses, 2);
  ASSERT_TRUE(instance->OpenEditor(&error)) << error;
  mEngine.RunEventLoop(1);

  // The host frees the instance with its window open: it closes the window first.
  const int destroyed = gPlugsDestroyed;
  // From here mPlug points at a destroyed object, so the checks below use the global count and the
  // window world instead.
  mEngine.FreeInstance(instance);
  EXPECT_EQ(gPlugsDestroyed, destroyed + 1);
  EXPECT_EQ(MacWorld::LiveControls(), 0);
  EXPECT_TRUE(MacWorld::Timers().empty());
}

TEST_F(EditorWindow, AWindowThatOutlivesItsInstanceDrawsTheViewWithoutReachingTheFreedEditor) {
  // Turns the usual order round: the instance goes first and its window draws once more after
  // that. The view must have been unbound by then, or the drawing would reach the deleted wrapper.
  mEngine.SetFreesInstanceBeforeItsWindow(true);
  DigiHostInstance* instance = Open();
  mEngine.RunEventLoop(1);
  const int destroyed = gPlugsDestroyed;
  mEngine.FreeInstance(instance);  // the process goes, then the window draws its view and goes
  EXPECT_EQ(gPlugsDestroyed, destroyed + 1);
  EXPECT_EQ(MacWorld::LiveControls(), 0);
}

TEST_F(EditorWindow, TheAutomationClickChoosesTheControlOfTheParameterClicked) {
  DigiHostInstance* instance = Open();
  mEngine.RunEventLoop(1);
  instance->EditorMouseDown(150, 40, controlKey | cmdKey);
  // The box is bound to kGain, which is 0, and the host counts controls from PARAM_CONTROL_OFFSET,
  // so the menu is asked for that offset plus 0.
  EXPECT_EQ(instance->GetAutomationMenus(), std::vector<long>{kGain + PARAM_CONTROL_OFFSET});
  instance->EditorMouseUp(150, 40);
  instance->EditorMouseDown(300, 200, controlKey | cmdKey);  // no parameter there
  instance->EditorMouseUp(300, 200);
  instance->EditorMouseDown(150, 40);  // an ordinary click
  instance->EditorMouseUp(150, 40);
  EXPECT_EQ(instance->GetAutomationMenus().size(), 1u);
  long index = -1;
  // Point lists the vertical coordinate first, so this is the same spot, x = 150 and y = 40.
  // Asking again without a new click must not find the earlier answer, hence index 0.
  EXPECT_EQ(instance->GetProcess()->ChooseControl(Point{40, 150}, &index), noErr);
  EXPECT_EQ(index, 0) << "the click was answered once";
}

TEST_F(EditorWindow, KeysReachTheControlUnderTheMouse) {
  DigiHostInstance* instance = Open();
  mEngine.RunEventLoop(1);
  // Puts the mouse over the grip first, because keys go to the control beneath it.
  instance->EditorMouseMoved(605, 340);
  EXPECT_EQ(instance->EditorKey(18, '1'), noErr);
  // Reporting the key as not handled leaves it to the host, for example for its transport
  // shortcuts.
  EXPECT_EQ(instance->EditorKey(0, '.'), eventNotHandledErr) << "no editor key: the host's";
  EXPECT_EQ(mPlug->mKeys, std::vector<int>{EDITOR_KEY_DIGIT_0 + 1});
}

TEST_F(EditorWindow, AViewThatFailedLeavesNoPointerIntoItAndIsReportedToTheHost) {
  DigiHostInstance* instance = Make();
  IPlugProcess* process = ProcessOf(instance);
  Rect r;
  // Makes the wrapper that the view created next is bound to.
  process->GetViewRect(&r);
  std::unique_ptr<CPlugInView> earlier(process->CreateCPlugInView());
  auto* child = dynamic_cast<IPlugDigiView*>(static_cast<CNoResourceView*>(earlier.get())->GetChild(0));
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->GetCustomUI(), nullptr);

  // The factory fails while the next view is made.
  CCustomView::AddNewViewProc("IPlugDigiView", ThrowingViewFactory);
  // The exception must stop inside the process: the host gets a null view instead, and the wrapper
  // is deleted.
  EXPECT_EQ(process->CreateCPlugInView(), nullptr);
  EXPECT_EQ(child->GetCustomUI(), nullptr) << "the earlier view let go of the wrapper deleted";
  Rect area = {0, 0, 352, 616};
  child->DrawContents(&area);  // reaches nothing
  // Clearing the port normally disables the process's current view. That this child stays enabled
  // shows the process has forgotten it and cannot touch it after it is freed.
  process->SetViewPort(nullptr);
  EXPECT_TRUE(child->IsEnabled()) << "the process keeps no pointer into a view";
  std::string error;
  EXPECT_FALSE(instance->OpenEditor(&error));
  EXPECT_NE(error.find("made no view"), std::string::npos) << error;
  EXPECT_FALSE(instance->IsEditorOpen());

  // Registering under the same name replaces the throwing factory. The same instance must then
  // open normally, which shows that the failure left nothing behind to block a new wrapper.
  CCustomView::AddNewViewProc("IPlugDigiView", CreateIPlugDigiView);
  ASSERT_TRUE(instance->OpenEditor(&error)) << error;
  mEngine.RunEventLoop(1);
  EXPECT_EQ(instance->GetEditorPixels()->Pixel(150, 40), kGainBox);
  mEngine.FreeInstance(instance);  // before the earlier view, which is the test's
}
