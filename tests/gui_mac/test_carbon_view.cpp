// The editor in a host's Carbon window: the pane and its handlers, mouse, wheel and key events
// as the engine gets them, the frame timer's redraw requests and drawing, help tags, resizing,
// and a tick that closes its own view.
#include <cmath>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "carbon_view_support.h"

namespace {

using Log = std::vector<std::string>;

const uint32_t kBlack = 0xFF000000u;

// The host's own mouse handler on its window, installed before the editor opens: it sees what
// the editor passes on.
struct HostHandler {
  CarbonPlug* fPlug;
  OSStatus fAnswer = eventNotHandledErr;
  bool fCloses = false;  // the host takes its window away from the editor on a click
  static OSStatus Proc(EventHandlerCallRef, EventRef, void* user) {
    HostHandler* self = static_cast<HostHandler*>(user);
    self->fPlug->Log("host click");
    if (self->fCloses) self->fPlug->GetGraphics()->CloseWindow();
    return self->fAnswer;
  }
  void Install(WindowRef window) {
    const EventTypeSpec down = {kEventClassMouse, kEventMouseDown};
    InstallEventHandler(GetWindowEventTarget(window), Proc, 1, &down, this, nullptr);
  }
};

}  // namespace

TEST_F(CarbonViewTest, PaneIsMadeAndEmbeddedAsTheWindowIsComposited) {
  Open(true);
  ASSERT_NE(pane, nullptr);
  EXPECT_STREQ(engine->GetGUIAPI(), "Carbon Composited GUI");
  EXPECT_EQ(MacWorld::ControlFeatures(pane), 0x12000026u);
  ControlRef content = nullptr;
  HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
  EXPECT_EQ(HIViewGetSuperview(pane), content);
  HIRect frame;
  HIViewGetFrame(pane, &frame);
  EXPECT_EQ(frame.size.width, 616);
  EXPECT_EQ(frame.size.height, 352);
  const std::vector<MacTimerInstalled> timers = MacWorld::Timers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_DOUBLE_EQ(timers[0].fDelay, 0.0);
  EXPECT_DOUBLE_EQ(timers[0].fInterval, 1.0 / 30) << "the engine's frame rate";
  EXPECT_EQ(engine->GetWindow(), nullptr) << "no Cocoa view";
  EXPECT_FALSE(engine->DrawScreen(nullptr)) << "no context outside a draw event";
  engine->CloseWindow();

  // Not composited: the features without the composited bits, in the root made for it.
  WindowRef plain = NewWindow(false);
  ControlRef paneInPlain = static_cast<ControlRef>(engine->OpenWindow(plain, nullptr, 0, 0));
  EXPECT_STREQ(engine->GetGUIAPI(), "Carbon Non-Composited GUI");
  EXPECT_EQ(MacWorld::ControlFeatures(paneInPlain), 0x26u);
  ControlRef root = nullptr;
  EXPECT_EQ(GetRootControl(plain, &root), noErr);
  EXPECT_EQ(HIViewGetSuperview(paneInPlain), root);
  engine->CloseWindow();

  // A parent control given by the host takes the pane.
  WindowRef third = NewWindow(true);
  const Rect area = {10, 10, 400, 700};
  ControlRef parent = nullptr;
  CreateUserPaneControl(third, &area, kControlSupportsEmbedding, &parent);
  ControlRef content3 = nullptr;
  HIViewFindByID(HIViewGetRoot(third), kHIViewWindowContentID, &content3);
  HIViewAddSubview(content3, parent);
  ControlRef paneInParent = static_cast<ControlRef>(engine->OpenWindow(third, parent, 0, 0));
  EXPECT_EQ(HIViewGetSuperview(paneInParent), parent);
}

TEST_F(CarbonViewTest, ClosingRemovesTimerAndHandlersAndLeavesThePaneInTheWindow) {
  Open(true);
  Add("bg", IRECT(0, 0, 616, 352));
  engine->CloseWindow();
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_TRUE(MacWorld::Timers().empty());
  EXPECT_TRUE(MacWorld::ControlExists(pane)) << "the host's window keeps the pane";
  EXPECT_EQ(Down(10, 10), eventNotHandledErr);
  EXPECT_TRUE(plug->TakeLog().empty());
  HIViewSetNeedsDisplay(pane, true);
  MacWorld::RedrawWindow(window);  // nobody draws the pane any more
}

TEST_F(CarbonViewTest, ModifiersComeFromTheKeysAndTheButton) {
  Open(true);
  Add("bg", IRECT(0, 0, 616, 352));
  Add("a", IRECT(40, 40, 100, 100));
  struct Case {
    UInt32 fModifiers;
    EventMouseButton fButton;
    const char* fMods;
  };
  // clang-format off
  const Case cases[] = {
    {0,          kEventMouseButtonPrimary,   " L"},
    {cmdKey,     kEventMouseButtonPrimary,   " L R"},
    {0,          kEventMouseButtonSecondary, " L R"},
    {cmdKey,     kEventMouseButtonTertiary,  " L"},
    {shiftKey,   kEventMouseButtonPrimary,   " L S"},
    {controlKey, kEventMouseButtonPrimary,   " L C"},
    {optionKey,  kEventMouseButtonPrimary,   " L A"},
    {shiftKey | optionKey | cmdKey, kEventMouseButtonPrimary, " L R S A"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fMods);
    EXPECT_EQ(Down(50, 60, c.fModifiers, c.fButton), noErr);
    EXPECT_EQ(plug->TakeLog(), Log{std::string("a down 50,60") + c.fMods});
  }
}

TEST_F(CarbonViewTest, ADoubleClickIsAnOrdinaryPressThenADoubleClick) {
  Open(true);
  Add("bg", IRECT(0, 0, 616, 352));
  Add("a", IRECT(40, 40, 100, 100));
  Down(50, 60, 0, kEventMouseButtonPrimary, 1);
  Up(50, 60);
  Down(50, 60, 0, kEventMouseButtonPrimary, 2);
  EXPECT_EQ(plug->TakeLog(), (Log{"a down 50,60 L", "a up 50,60", "a dblclick 50,60 L"}));
}

TEST_F(CarbonViewTest, PositionsLoseThePaneOffsetsAndTheTitleBar) {
  for (bool composited : {true, false}) {
    for (int titleBar : {22, 30}) {
      SCOPED_TRACE(testing::Message() << (composited ? "composited" : "not composited") << ", title bar " << titleBar);
      Open(composited, 10, 20);
      MacWorld::SetTitleBarHeight(window, titleBar);
      Add("a", IRECT(0, 0, 616, 352));
      // In content coordinates; the event carries them from the top of the title bar.
      MacWorld::SendMouseDown(window, 60.9, 80.6);
      MacWorld::SendMouseUp(window, 9.5, 19.5);
      EXPECT_EQ(plug->TakeLog(), (Log{"a down 50,60 L", "a up 0,0"})) << "truncated toward zero";
      engine->CloseWindow();
      engine->NewGraphics();
    }
  }
}

TEST_F(CarbonViewTest, PressDragAndReleaseReachTheControlWithHostGestures) {
  Open(true, 10, 20);
  Add("bg", IRECT(0, 0, 616, 352));
  Add("gain", IRECT(40, 40, 100, 100), kGain);
  Add("other", IRECT(200, 40, 260, 100));
  Down(50, 60);
  Drag(52, 70);
  Drag(52, 70);   // no movement
  Drag(220, 70);  // the press holds the mouse
  Up(220, 70);
  EXPECT_EQ(plug->TakeLog(),
            (Log{"begin 0", "gain down 50,60 L", "gain drag 52,70", "gain drag 220,70", "gain up 220,70", "end 0"}));
}

TEST_F(CarbonViewTest, APositionBeyondTheIntRangeArrivesHeldAtItsLimits) {
  Open(true);
  Add("knob", IRECT(0, 0, 616, 352));
  Down(10, 10);
  MacWorld::SendMouseDragged(window, 1e300, std::nan(""));
  MacWorld::SendMouseDragged(window, 20, 3e9);
  EXPECT_EQ(plug->TakeLog(), (Log{"knob down 10,10 L", "knob drag 2147483647,0", "knob drag 20,2147483647"}));
}

TEST_F(CarbonViewTest, TheWheelIsVerticalOnly) {
  Open(true);
  Add("bg", IRECT(0, 0, 616, 352));
  Add("a", IRECT(40, 40, 100, 100));
  EXPECT_EQ(Wheel(50, 60, -3), noErr);
  EXPECT_EQ(Wheel(50, 60, 2, kEventMouseWheelAxisX), eventNotHandledErr);
  EXPECT_EQ(plug->TakeLog(), Log{"a wheel 50,60 -3"});
}

TEST_F(CarbonViewTest, TheAutomationClickGoesToTheHostForAParameter) {
  HostHandler host{plug.get()};
  window = NewWindow(true);
  host.Install(window);
  pane = static_cast<ControlRef>(engine->OpenWindow(window, nullptr, 0, 0));
  Add("bg", IRECT(0, 0, 616, 352), kCount);
  Add("gain", IRECT(40, 40, 100, 100), kGain);
  Add("plain", IRECT(200, 40, 260, 100));

  // Control with command, or with the secondary button, on a control with a parameter: the
  // host answers and the engine sees no click.
  EXPECT_EQ(Down(50, 60, controlKey | cmdKey), eventNotHandledErr);
  EXPECT_EQ(engine->GetLastClickedParamForPTAutomation(), kGain);
  EXPECT_EQ(Down(50, 60, controlKey, kEventMouseButtonSecondary), eventNotHandledErr);
  EXPECT_EQ(plug->TakeLog(), (Log{"host click", "host click"}));

  // Without a parameter, and on the background (which never counts for the host), the engine
  // gets the click, after the host has seen it.
  EXPECT_EQ(Down(220, 60, controlKey | cmdKey), noErr);
  Up(220, 60);
  EXPECT_EQ(Down(300, 300, controlKey | cmdKey), noErr);
  Up(300, 300);
  EXPECT_EQ(plug->TakeLog(), (Log{"host click", "plain down 220,60 L R C", "plain up 220,60", "host click", "begin 2",
                                  "bg down 300,300 L R C", "bg up 300,300", "end 2"}));
  // Control alone is an ordinary click.
  EXPECT_EQ(Down(50, 60, controlKey), noErr);
  EXPECT_EQ(plug->TakeLog(), (Log{"host click", "begin 0", "gain down 50,60 L C"}));
}

TEST_F(CarbonViewTest, KeysMapThroughTheEditorKeyTableAtTheLastMousePosition) {
  Open(true);
  Add("bg", IRECT(0, 0, 616, 352));
  Probe* keys = Add("keys", IRECT(40, 40, 100, 100));
  Move(50, 60);
  plug->TakeLog();
  struct Case {
    UInt32 fVirtualKey;
    char fCharacter;
    int fCode;  // -1: not handled
  };
  // clang-format off
  const Case cases[] = {
    {49, ' ', EDITOR_KEY_SPACE}, {49, 'x', EDITOR_KEY_SPACE},  // by key, whatever it carries
    {126, 30, EDITOR_KEY_UP}, {125, 31, EDITOR_KEY_DOWN}, {123, 28, EDITOR_KEY_LEFT}, {124, 29, EDITOR_KEY_RIGHT},
    {29, '0', 5}, {26, '7', 12}, {25, '9', 14},
    {0, 'A', 15}, {0, 'a', 15}, {6, 'Z', 40}, {6, 'z', 40}, {45, 'n', 28},
    {47, '.', -1}, {27, '-', -1}, {36, 13, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "virtual key " << c.fVirtualKey << ", character " << int(c.fCharacter));
    const OSStatus answer = MacWorld::SendRawKey(window, c.fVirtualKey, c.fCharacter);
    if (c.fCode < 0) {
      EXPECT_EQ(answer, eventNotHandledErr);
      EXPECT_TRUE(plug->TakeLog().empty());
    } else {
      EXPECT_EQ(answer, noErr);
      EXPECT_EQ(plug->TakeLog(), Log{"keys key " + std::to_string(c.fCode)});
    }
  }
  // A key the engine does not take goes on to the host.
  keys->mTakesKeys = false;
  EXPECT_EQ(MacWorld::SendRawKey(window, 0, 'a'), eventNotHandledErr);
}

TEST_F(CarbonViewTest, TheTickTurnsDirtyControlsIntoARedrawOfThePane) {
  window = NewWindow(true);
  MacWorld::SetWindowDeviceScale(window, 2.0);
  pane = static_cast<ControlRef>(engine->OpenWindow(window, nullptr, 0, 0));
  Add("bg", IRECT(0, 0, 616, 352), -1, IColor(255, 40, 40, 40));
  Probe* red = Add("red", IRECT(10, 10, 60, 40), -1, IColor(255, 255, 0, 0));
  Add("blue", IRECT(100, 50, 150, 90), -1, IColor(255, 0, 0, 255));

  MacWorld::FireTimers(1);
  const HIRect all = MacWorld::NeedsDisplay(pane);
  EXPECT_EQ(all.size.width, 616);
  EXPECT_EQ(all.size.height, 352);
  ASSERT_TRUE(MacWorld::RedrawWindow(window));
  const MacWindowPixels& pixels = *MacWorld::WindowPixels(window);
  pixels.WritePNG(PicturePath("carbon-view-composited.png"));
  EXPECT_EQ(pixels.Pixel(2 * 10, 2 * 10), 0xFFFF0000u);
  EXPECT_EQ(pixels.Pixel(2 * 60 - 1, 2 * 40 - 1), 0xFFFF0000u);
  EXPECT_EQ(pixels.Pixel(2 * 60, 2 * 40), 0xFF282828u);
  EXPECT_EQ(pixels.Pixel(2 * 120, 2 * 70), 0xFF0000FFu);

  // Only what is dirty is asked for, and the drawing is clipped to it.
  MacWorld::FireTimers(1);
  EXPECT_EQ(MacWorld::NeedsDisplay(pane).size.width, 0) << "nothing dirty";
  red->mFill = IColor(255, 0, 255, 0);
  red->SetDirty(false);
  MacWorld::FireTimers(1);
  const HIRect dirty = MacWorld::NeedsDisplay(pane);
  EXPECT_EQ(dirty.origin.x, 10);
  EXPECT_EQ(dirty.origin.y, 10);
  EXPECT_EQ(dirty.size.width, 50);
  EXPECT_EQ(dirty.size.height, 30);
  MacWorld::RedrawWindow(window);
  EXPECT_EQ(pixels.Pixel(2 * 30, 2 * 20), 0xFF00FF00u);
  // The background, drawn again, covered the blue in the back buffer; the window shows only
  // the area asked for.
  EXPECT_EQ(pixels.Pixel(2 * 120, 2 * 70), 0xFF0000FFu) << "outside the redrawn area";
  EXPECT_EQ(engine->GetGUIAPI(), std::string("Carbon Composited GUI"));
}

TEST_F(CarbonViewTest, ANonCompositedWindowIsUpdatedAndShowsTheEditorCentredInAWiderPort) {
  Open(false, 0, 0, 700, 352);
  Add("bg", IRECT(0, 0, 616, 352), -1, IColor(255, 40, 40, 40));
  Add("red", IRECT(0, 0, 20, 10), -1, IColor(255, 255, 0, 0));
  MacWorld::FireTimers(1);
  EXPECT_EQ(MacWorld::ControlUpdates(window), 1);
  const MacWindowPixels& pixels = *MacWorld::WindowPixels(window);
  pixels.WritePNG(PicturePath("carbon-view-non-composited.png"));
  EXPECT_EQ(pixels.Pixel(41, 5), kBlack);
  EXPECT_EQ(pixels.Pixel(42, 0), 0xFFFF0000u) << "centred: (700 - 616) / 2 to the right";
  EXPECT_EQ(pixels.Pixel(42 + 19, 9), 0xFFFF0000u);
  EXPECT_EQ(pixels.Pixel(42 + 20, 10), 0xFF282828u);
  EXPECT_EQ(pixels.Pixel(42 + 615, 351), 0xFF282828u);
  EXPECT_EQ(pixels.Pixel(42 + 616, 351), kBlack);
  EXPECT_EQ(MacWorld::PortContextsOpen(), 0);
  MacWorld::FireTimers(1);
  EXPECT_EQ(MacWorld::ControlUpdates(window), 1) << "nothing dirty, no update";
}

TEST_F(CarbonViewTest, AHelpTagComesAfterOneAndAHalfSecondsAndStaysTen) {
  Open(true);
  engine->mEnableTooltips = true;
  engine->mHandleMouseOver = true;
  Add("bg", IRECT(0, 0, 616, 352));
  Add("tip", IRECT(100, 100, 200, 150))->SetTooltip("Gain in dB");
  Add("plain", IRECT(300, 100, 400, 150));

  Move(150, 120);
  MacWorld::FireTimers(44);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 0);
  Move(160, 125);  // within the same control: the countdown goes on
  MacWorld::FireTimers(1);
  ASSERT_EQ(MacWorld::HelpTagsDisplayed(), 1);
  const MacHelpTag& tag = MacWorld::HelpTag();
  EXPECT_TRUE(tag.fShown);
  EXPECT_EQ(tag.fText, "Gain in dB");
  EXPECT_EQ(tag.fVersion, 3);
  EXPECT_EQ(tag.fSide, 19);
  EXPECT_EQ(tag.fContent[0], static_cast<HMContentType>('cfsl'));
  EXPECT_EQ(tag.fContent[1], static_cast<HMContentType>('enon'));
  // 1 x 1 at the last mouse position 23 pixels down, on the screen: the content is at (200, 100).
  EXPECT_EQ(tag.fHotRect.left, 200 + 160);
  EXPECT_EQ(tag.fHotRect.top, 100 + 125 + 23);
  EXPECT_EQ(tag.fHotRect.right, 200 + 161);
  EXPECT_EQ(tag.fHotRect.bottom, 100 + 149);
  EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 0) << "the tag's string was released";

  MacWorld::FireTimers(299);
  EXPECT_TRUE(MacWorld::HelpTag().fShown);
  MacWorld::FireTimers(1);
  EXPECT_FALSE(MacWorld::HelpTag().fShown) << "gone on the 300th tick";
  MacWorld::FireTimers(400);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 1) << "not again while the mouse stays";

  // Off onto a control without a tooltip and back: a new countdown; a press hides the tag.
  Move(350, 120);
  MacWorld::FireTimers(100);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 1);
  Move(150, 120);
  MacWorld::FireTimers(45);
  EXPECT_TRUE(MacWorld::HelpTag().fShown);
  Down(150, 120);
  EXPECT_FALSE(MacWorld::HelpTag().fShown);
  Up(150, 120);
  MacWorld::FireTimers(400);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 2);

  // Moving off the control hides a shown tag at once.
  Move(350, 120);
  Move(150, 120);
  MacWorld::FireTimers(45);
  Move(350, 120);
  EXPECT_FALSE(MacWorld::HelpTag().fShown);
}

TEST_F(CarbonViewTest, NoHelpTagWithoutTooltipsOrText) {
  Open(true);
  engine->mHandleMouseOver = true;
  Add("bg", IRECT(0, 0, 616, 352));
  Add("tip", IRECT(100, 100, 200, 150))->SetTooltip("Gain");
  Move(150, 120);  // tooltips are off
  MacWorld::FireTimers(100);
  engine->mEnableTooltips = true;
  Move(300, 300);  // the background has none
  MacWorld::FireTimers(100);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 0);
}

TEST_F(CarbonViewTest, TheHelpTagGoesWithItsControl) {
  Open(true);
  plug->mClosesOnResize = false;
  engine->mEnableTooltips = true;
  engine->mHandleMouseOver = true;
  Add("bg", IRECT(0, 0, 616, 352));
  Add("tip", IRECT(100, 100, 200, 150))->SetTooltip("Gain in dB");

  // Pending when the controls are dropped by a resize: never shown from the freed text.
  Move(150, 120);
  MacWorld::FireTimers(10);
  engine->Resize(700, 400, 0);
  EXPECT_EQ(engine->GetNControls(), 0);
  MacWorld::FireTimers(100);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 0);

  // Shown when the engine makes new graphics: hidden with them.
  Add("bg", IRECT(0, 0, 700, 400));
  Add("tip", IRECT(100, 100, 200, 150))->SetTooltip("Gain in dB");
  Move(150, 120);
  MacWorld::FireTimers(45);
  ASSERT_TRUE(MacWorld::HelpTag().fShown);
  engine->NewGraphics();
  EXPECT_FALSE(MacWorld::HelpTag().fShown);
  MacWorld::FireTimers(400);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 1);
}

TEST_F(CarbonViewTest, ResizeMakesTheWindowContentAndThePaneTheEditorsSize) {
  Open(true, 10, 20);
  plug->mClosesOnResize = false;
  engine->Resize(700, 400, 1);
  Rect content;
  GetWindowBounds(window, kWindowContentRgn, &content);
  EXPECT_EQ(content.left, 200);
  EXPECT_EQ(content.top, 100);
  EXPECT_EQ(content.right, 900) << "whatever the offsets";
  EXPECT_EQ(content.bottom, 500);
  HIRect frame;
  HIViewGetFrame(pane, &frame);
  EXPECT_EQ(frame.size.width, 700);
  EXPECT_EQ(frame.size.height, 400);
  EXPECT_EQ(plug->TakeLog(), Log{"resize 700x400 1"});
}

TEST_F(CarbonViewTest, ASizeTheEngineRefusesLeavesTheWindowAndThePaneAsTheyAre) {
  Open(true, 10, 20);
  plug->mClosesOnResize = false;
  Rect before;
  GetWindowBounds(window, kWindowContentRgn, &before);
  plug->TakeLog();
  engine->Resize(100000, 100000, 1);
  EXPECT_EQ(engine->GetWidth(), 616);
  Rect content;
  GetWindowBounds(window, kWindowContentRgn, &content);
  EXPECT_EQ(content.right, before.right);
  EXPECT_EQ(content.bottom, before.bottom);
  HIRect frame;
  HIViewGetFrame(pane, &frame);
  EXPECT_EQ(frame.size.width, 616);
  EXPECT_EQ(frame.size.height, 352);
  EXPECT_TRUE(plug->TakeLog().empty());
}

TEST_F(CarbonViewTest, WithoutAPaneNothingIsShownOrResized) {
  window = NewWindow(true);
  MacWorld::FailNextCarbonCall("CreateUserPaneControl");
  EXPECT_EQ(engine->OpenWindow(window, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(engine->WindowIsOpen());
  plug->mClosesOnResize = false;
  engine->Resize(700, 400, 1);
  Rect content;
  GetWindowBounds(window, kWindowContentRgn, &content);
  EXPECT_EQ(content.right, 200 + 616) << "the window is left as it was";
  Add("bg", IRECT(0, 0, 700, 400));
  MacWorld::FireTimers(3);  // dirty, but nothing to mark
}

TEST_F(CarbonViewTest, ATickThatClosesItsViewTouchesItNoMore) {
  Open(true);
  Add("bg", IRECT(0, 0, 616, 352), -1, IColor(255, 40, 40, 40));
  MacWorld::FireTimers(1);
  MacWorld::RedrawWindow(window);

  // The idle handler's resize closes the view and the host opens a new one in its window.
  plug->mReopenIn = window;
  plug->mResizeTo = 2;
  MacWorld::FireTimers(1);
  EXPECT_EQ(plug->TakeLog(), Log{"resize 1232x704 1"});
  ControlRef newPane = engine->GetCarbonHost()->GetView();
  EXPECT_NE(newPane, pane);
  EXPECT_EQ(MacWorld::Timers().size(), 1u) << "the closed view's timer is gone";
  EXPECT_EQ(MacWorld::NeedsDisplay(newPane).size.width, 0) << "the closing tick marked nothing";
  HIRect frame;
  HIViewGetFrame(newPane, &frame);
  EXPECT_EQ(frame.size.width, 1232);

  // The new view ticks on.
  engine->SetAllControlsDirty();
  MacWorld::FireTimers(1);
  EXPECT_EQ(MacWorld::NeedsDisplay(newPane).size.width, 616) << "the background's rectangle";

  // Closed for good: nothing ticks any more.
  plug->mReopenIn = nullptr;
  plug->mResizeTo = 1;
  MacWorld::FireTimers(1);
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_TRUE(MacWorld::Timers().empty());
  MacWorld::FireTimers(3);
}

TEST_F(CarbonViewTest, NoViewOpensOnNoWindow) {
  Open(true);
  // The open closes the earlier view first, then refuses.
  EXPECT_EQ(engine->OpenWindow(nullptr, nullptr, 0, 0), nullptr);
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_EQ(engine->GetCarbonHost(), nullptr);
  EXPECT_TRUE(MacWorld::Timers().empty()) << "no tick asks for updates of no window";
  Add("bg", IRECT(0, 0, 616, 352));
  MacWorld::FireTimers(3);
  EXPECT_EQ(MacWorld::ControlUpdates(window), 0);
}

TEST_F(CarbonViewTest, AClickOrAMoveThatClosesTheViewEndsItsHandlingThere) {
  // The host, after the editor has handed the click on, takes its window away.
  HostHandler host{plug.get()};
  host.fCloses = true;
  window = NewWindow(true);
  host.Install(window);
  pane = static_cast<ControlRef>(engine->OpenWindow(window, nullptr, 0, 0));
  Add("knob", IRECT(0, 0, 616, 352));
  EXPECT_EQ(Down(50, 50), noErr);
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_EQ(plug->TakeLog(), Log{"host click"}) << "the closed view hands the press to no control";

  // A control that the mouse comes over closes the view: its help tag is not started.
  host.fCloses = false;
  pane = static_cast<ControlRef>(engine->OpenWindow(window, nullptr, 0, 0));
  engine->mEnableTooltips = true;
  engine->mHandleMouseOver = true;
  Probe* closing = Add("closing", IRECT(100, 100, 200, 150));
  closing->SetTooltip("Gone");
  closing->mCloseOnOver = true;
  EXPECT_EQ(Move(150, 120), noErr);
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_EQ(plug->TakeLog(), Log{"closing over 150,120"});
  MacWorld::FireTimers(100);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 0);
}
