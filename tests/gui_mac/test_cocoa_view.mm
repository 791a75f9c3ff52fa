// The editor in a Cocoa view: coordinates, modifiers, mouse, wheel and keys as the engine gets
// them, the key given back to the host application, the automation click, the frame timer and
// drawing into the window, closing from either side, tooltips and the child window over a
// Carbon window.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "cocoa_view_support.h"
#include "lice.h"

namespace {

using Log = std::vector<std::string>;

Log gKeysElsewhere;

// The host's own mouse handler on its Carbon window.
OSStatus HostClick(EventHandlerCallRef, EventRef, void* plug) {
  static_cast<CarbonPlug*>(plug)->Log("host click");
  return noErr;
}

// The engine that counts how often it is closed.
class CountingMac : public IGraphicsMac {
 public:
  using IGraphicsMac::IGraphicsMac;
  void CloseWindow() override {
    ++mCloses;
    IGraphicsMac::CloseWindow();
  }
  int mCloses = 0;
};

}  // namespace

// Another application window's view that takes the keys.
@interface KeySink : NSView
@end

@implementation KeySink
- (BOOL)acceptsFirstResponder {
  return YES;
}
- (void)keyDown:(NSEvent*)event {
  gKeysElsewhere.push_back([[event characters] UTF8String]);
}
@end

TEST_F(CocoaEditorTest, RectanglesAndPointsTurnBetweenTheTwoOriginsAtTheEditorsHeight) {
  Open();
  const IRECT r(10, 20, 30, 40);
  const NSRect v = ToNSRect(engine, &r);
  EXPECT_DOUBLE_EQ(v.origin.x, 10.0);
  EXPECT_DOUBLE_EQ(v.origin.y, 311.0);
  EXPECT_DOUBLE_EQ(v.size.width, 21.0);
  EXPECT_DOUBLE_EQ(v.size.height, 21.0);
  EXPECT_EQ(ToIRECT(engine, &v), IRECT(10, 20, 31, 41)) << "the way back grows by the extra pixel";
  const NSRect fractional = NSMakeRect(10.7, 311.5, 20.9, 21.2);
  EXPECT_EQ(ToIRECT(engine, &fractional), IRECT(10, 20, 30, 41)) << "each part cut toward zero";

  // The view's corners.
  int x = 0, y = 0;
  [view getMouseXY:MacWorld::MouseEvent(NSLeftMouseDown, window, NSMakePoint(0, 352)) x:&x y:&y];
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, -3);
  [view getMouseXY:MacWorld::MouseEvent(NSLeftMouseDown, window, NSMakePoint(0, 0)) x:&x y:&y];
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 349);
  EXPECT_EQ(view->mPrevX, -2);
  EXPECT_EQ(view->mPrevY, 349);
  // Through a larger window, in a view that does not start at the window's corner.
  NSWindow* big = NewWindow(NSMakeRect(0, 0, 700, 400));
  [big makeKeyAndOrderFront:nil];
  NSView* holder = [[[NSView alloc] initWithFrame:NSMakeRect(5, 5, 690, 390)] autorelease];
  [[big contentView] addSubview:holder];
  view = static_cast<IGraphicsCocoa_vVexlora3_rtas*>(engine->OpenWindow(holder));
  [view setFrameOrigin:NSMakePoint(15, 5)];
  Add("all", IRECT(-10, -10, 700, 400));
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseDown, big, NSMakePoint(20, 362)));
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseUp, big, NSMakePoint(20.9, 10.9)));
  EXPECT_EQ(plug->TakeLog(), (Log{"all down -2,-3 L", "all up -2,349"}));
}

TEST_F(CocoaEditorTest, RectanglesAndPointsBeyondTheIntRangeAreHeldAtItsLimits) {
  Open();
  const double kNaN = std::nan("");
  struct RectCase {
    NSRect fView;
    IRECT fEditor;
  };
  // clang-format off
  const RectCase rects[] = {
    {NSMakeRect(0, 0, 1e300, 1e300),          IRECT(0, INT_MIN, INT_MAX, 352)},
    {NSMakeRect(-1e300, -1e300, 0, 0),        IRECT(INT_MIN, INT_MAX, INT_MIN, INT_MAX)},
    {NSMakeRect(2e9, 0, 2e9, 10),             IRECT(2000000000, 342, INT_MAX, 352)},
    {NSMakeRect(kNaN, kNaN, kNaN, kNaN),      IRECT(0, 0, 0, 0)},
  };
  // clang-format on
  for (const RectCase& c : rects) {
    EXPECT_EQ(ToIRECT(engine, &c.fView), c.fEditor) << c.fView.origin.x << ", " << c.fView.size.width;
  }
  // The other way no edge overflows either.
  const IRECT widest(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  const NSRect v = ToNSRect(engine, &widest);
  EXPECT_DOUBLE_EQ(v.origin.x, -2147483648.0);
  EXPECT_DOUBLE_EQ(v.origin.y, 352.0 - 2147483647.0 - 1.0);
  EXPECT_DOUBLE_EQ(v.size.width, 4294967296.0);
  EXPECT_DOUBLE_EQ(v.size.height, 4294967296.0);

  struct PointCase {
    NSPoint fWindow;
    int fX, fY;
  };
  // clang-format off
  const PointCase points[] = {
    {NSMakePoint(1e300, -1e300), INT_MAX, INT_MAX},
    {NSMakePoint(-1e300, 1e300), INT_MIN, INT_MIN},
    {NSMakePoint(kNaN, kNaN),    0,       0},
  };
  // clang-format on
  for (const PointCase& c : points) {
    int x = 1, y = 1;
    [view getMouseXY:MacWorld::MouseEvent(NSLeftMouseDown, window, c.fWindow) x:&x y:&y];
    EXPECT_EQ(x, c.fX) << c.fWindow.x;
    EXPECT_EQ(y, c.fY) << c.fWindow.y;
  }
}

TEST_F(CocoaEditorTest, ModifiersComeFromTheFlagsAndTheButton) {
  Open();
  engine->mHandleMouseOver = true;
  Add("a", IRECT(0, 0, 616, 352));
  Send(NSLeftMouseDown, 100, 50, NSCommandKeyMask);
  Send(NSLeftMouseDragged, 101, 52);
  Send(NSLeftMouseUp, 101, 52);
  Send(NSRightMouseDown, 100, 50, NSShiftKeyMask);
  Send(NSRightMouseDragged, 99, 50);
  Send(NSRightMouseUp, 99, 50);
  Send(NSLeftMouseDown, 100, 50, NSControlKeyMask | NSAlternateKeyMask, 2);
  Send(NSLeftMouseUp, 100, 50);
  Send(NSMouseMoved, 7, 8);
  EXPECT_EQ(plug->TakeLog(),
            (Log{"a down 100,50 L R", "a drag 101,52", "a up 101,52", "a down 100,50 R S", "a drag 99,50", "a up 99,50",
                 "a dblclick 100,50 L C A", "a up 100,50", "a over 7,8"}));
  EXPECT_TRUE(engine->mLastMouseMod.L);
  EXPECT_FALSE(engine->mLastMouseMod.R) << "a move carries L alone without the command key";
}

TEST_F(CocoaEditorTest, TheWheelCutsFractionsOfAStepAndTakesTheHorizontalDeltaOnlyWithoutAVerticalOne) {
  const double kNaN = std::nan("");
  Open();
  Add("a", IRECT(0, 0, 616, 352));
  struct Case {
    double fDeltaX, fDeltaY;
    const char* fSent;
  };
  // clang-format off
  const Case cases[] = {
    {0.0,  0.7,  "a wheel 10,20 0"},
    {0.0,  0.0,  "a wheel 10,20 0"},
    {-2.5, 0.0,  "a wheel 10,20 -2"},
    {0.0,  3.9,  "a wheel 10,20 3"},
    {5.0,  -1.2, "a wheel 10,20 -1"},
    {4.0,  0.3,  "a wheel 10,20 0"},  // a vertical fraction still counts as vertical
    // Beyond the int range the delta keeps its sign at the limit; NaN is no step.
    {0.0,  1e300,  "a wheel 10,20 2147483647"},
    {0.0,  3e9,    "a wheel 10,20 2147483647"},
    {0.0,  -1e300, "a wheel 10,20 -2147483648"},
    {0.0,  kNaN,   "a wheel 10,20 0"},
    {kNaN, 0.0,    "a wheel 10,20 0"},
  };
  // clang-format on
  for (const Case& c : cases) {
    MacWorld::SendEvent(MacWorld::ScrollEvent(window, At(10, 20), c.fDeltaX, c.fDeltaY));
    EXPECT_EQ(plug->TakeLog(), Log{c.fSent}) << c.fDeltaX << ", " << c.fDeltaY;
  }
}

TEST_F(CocoaEditorTest, KeysMapThroughTheEditorKeyTableAtTheLastMousePosition) {
  Open();
  Add("bg", IRECT(0, 0, 616, 352));
  Probe* knob = Add("knob", IRECT(100, 100, 140, 140));
  Send(NSMouseMoved, 120, 120);
  plug->TakeLog();
  Key(0, "a");
  Key(0, "A");
  Key(49, "x");  // the space bar by its key
  Key(26, "7");
  Key(126, "\xEF\x9C\x80");  // the up arrow with its function-key character
  Key(0, "ab");              // two characters: ignored
  Key(0, "");
  EXPECT_EQ(plug->TakeLog(), (Log{"knob key 15", "knob key 15", "knob key 0", "knob key 12", "knob key 1"}));
  EXPECT_TRUE(MacWorld::PostedEvents().empty()) << "the engine took every key";

  // Without the host application's main window nothing is given back.
  knob->mTakesKeys = false;
  Key(47, ".");
  Key(0, "q");
  EXPECT_EQ(plug->TakeLog(), Log{"knob key 31"});
  EXPECT_TRUE(MacWorld::PostedEvents().empty());
  // Nor when the main window is the editor's own: the key would come straight back.
  [window makeMainWindow];
  Key(0, "q");
  EXPECT_TRUE(MacWorld::PostedEvents().empty());
  plug->TakeLog();

  // A key the engine does not know, or does not take, goes to the main window, made key, at the
  // front of the queue.
  NSWindow* host = NewWindow(NSMakeRect(0, 0, 800, 600));
  KeySink* sink = [[[KeySink alloc] initWithFrame:NSMakeRect(0, 0, 800, 600)] autorelease];
  [[host contentView] addSubview:sink];
  [host makeFirstResponder:sink];
  [host makeMainWindow];
  [NSApp postEvent:MacWorld::KeyEvent(host, 0, "later") atStart:NO];
  Key(47, ".");
  ASSERT_EQ(MacWorld::PostedEvents().size(), 2u);
  EXPECT_EQ(std::string([[MacWorld::PostedEvents()[0] characters] UTF8String]), ".");
  EXPECT_TRUE([host isKeyWindow]);
  EXPECT_EQ(MacWorld::DeliverPostedEvents(), 2);
  [window makeKeyWindow];
  Key(0, "\xC3\xA9");  // one character beyond ASCII: nothing in the table
  MacWorld::DeliverPostedEvents();
  EXPECT_EQ(gKeysElsewhere, (Log{".", "later", "\xC3\xA9"}));
  EXPECT_EQ(plug->TakeLog(), Log{}) << "e-acute reaches no control";
  gKeysElsewhere.clear();
}

TEST_F(CocoaEditorTest, AKeyIsGivenBackOnceSoNoWindowCanSendItRoundForEver) {
  Open();
  Add("bg", IRECT(0, 0, 616, 352));
  Add("knob", IRECT(0, 0, 616, 352))->mTakesKeys = false;
  // A second editor in the application's main window, which takes no keys either.
  CarbonPlug otherPlug;
  IGraphicsMac* other = new IGraphicsMac(&otherPlug, 616, 352, 30);
  otherPlug.AttachGraphics(other);
  other->AttachControl(new Probe(&otherPlug, "other bg", IRECT(0, 0, 616, 352)));
  Probe* otherKnob = new Probe(&otherPlug, "other", IRECT(0, 0, 616, 352));
  otherKnob->mTakesKeys = false;
  other->AttachControl(otherKnob);
  NSWindow* main = NewWindow(NSMakeRect(0, 400, 616, 352));
  NSView* otherView = static_cast<NSView*>(other->OpenWindow([main contentView]));
  [main makeMainWindow];

  Key(0, "q");
  EXPECT_EQ(plug->TakeLog(), Log{"knob key 31"});
  ASSERT_EQ(MacWorld::PostedEvents().size(), 1u);
  // Meanwhile the first editor's window has become the main one: the other editor would give
  // the key back to where it came from, but it has been given back once already.
  [window makeMainWindow];
  EXPECT_EQ(MacWorld::DeliverPostedEvents(), 1);
  EXPECT_EQ(otherPlug.TakeLog(), Log{"other key 31"});
  EXPECT_EQ([main firstResponder], otherView);
  EXPECT_TRUE(MacWorld::PostedEvents().empty());
  EXPECT_EQ(plug->TakeLog(), Log{}) << "the first editor does not see its key again";

  // A fresh key press is given back again.
  [main makeMainWindow];
  [window makeKeyWindow];
  Key(0, "q");
  EXPECT_EQ(MacWorld::PostedEvents().size(), 1u);
  MacWorld::DeliverPostedEvents();
  EXPECT_TRUE(MacWorld::PostedEvents().empty()) << "it went no further than the other editor";
}

TEST_F(CocoaEditorTest, TheAutomationClickGoesToTheCarbonHostWindowForAParameter) {
  const Rect content = {100, 200, 452, 816};
  WindowRef carbon = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &carbon), noErr);
  const EventTypeSpec down = {kEventClassMouse, kEventMouseDown};
  InstallEventHandler(GetWindowEventTarget(carbon), HostClick, 1, &down, plug.get(), nullptr);
  Add("bg", IRECT(0, 0, 616, 352));
  Add("gain", IRECT(0, 0, 100, 100), kGain);
  Add("free", IRECT(100, 0, 200, 100));
  engine->AttachSubWindow(carbon);
  view = static_cast<IGraphicsCocoa_vVexlora3_rtas*>(engine->GetWindow());
  ASSERT_NE(view, nil);
  EventRef carbonClick = nullptr;
  CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, 0, 0, &carbonClick);
  const NSUInteger automation = NSCommandKeyMask | NSControlKeyMask;

  Send(NSLeftMouseDown, 50, 50, automation, 1, carbonClick);
  EXPECT_EQ(plug->TakeLog(), Log{"host click"}) << "the engine sees no click";
  EXPECT_EQ(engine->GetLastClickedParamForPTAutomation(), kGain);
  Send(NSLeftMouseDown, 150, 50, automation, 1, carbonClick);
  Send(NSLeftMouseUp, 150, 50);
  EXPECT_EQ(plug->TakeLog(), (Log{"free down 150,50 L R C", "free up 150,50"})) << "no parameter: the engine's";
  // Without the Carbon event there is nothing to send: the click is dropped.
  Send(NSLeftMouseDown, 50, 50, automation);
  EXPECT_EQ(plug->TakeLog(), Log{});
  engine->RemoveSubWindow();

  // In a window that is no child of a host window there is nothing to send to.
  Open();
  Send(NSLeftMouseDown, 50, 50, automation, 1, carbonClick);
  EXPECT_EQ(plug->TakeLog(), Log{});
  ReleaseEvent(carbonClick);
  engine->CloseWindow();
  DisposeWindow(carbon);
}

TEST_F(CocoaEditorTest, TheChildWindowSitsOverTheCarbonWindowUntilItIsRemoved) {
  const int views = MacWorld::LiveViews();
  const Rect content = {100, 200, 452, 900};  // wider than the editor
  WindowRef carbon = nullptr;
  CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &carbon);
  engine->AttachSubWindow(carbon);
  NSView* shown = static_cast<NSView*>(engine->GetWindow());
  ASSERT_NE(shown, nil);
  NSWindow* child = [shown window];
  NSWindow* host = [child parentWindow];
  EXPECT_EQ([host windowRef], carbon);
  // The host's whole frame, title bar included, from the bottom of the 900-pixel display.
  EXPECT_DOUBLE_EQ([host frame].origin.y, 900.0 - 452.0);
  EXPECT_DOUBLE_EQ([host frame].size.height, 352.0 + 22.0);
  EXPECT_DOUBLE_EQ([child frame].origin.x, 200.0 + 42.0);
  EXPECT_DOUBLE_EQ([child frame].origin.y, 900.0 - 452.0);
  EXPECT_EQ([child firstResponder], shown);
  EXPECT_TRUE([child acceptsMouseMovedEvents]);
  EXPECT_TRUE([child canBecomeKeyWindow]) << "borderless, yet it takes the keyboard";

  MacWorld::RunPerforms(0.05);
  EXPECT_TRUE([child isVisible]);
  engine->RemoveSubWindow();
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_EQ(MacWorld::LiveViews(), views) << "view and windows are gone";
  DisposeWindow(carbon);
}

TEST_F(CocoaEditorTest, AttachingAgainOrFreeingTheEngineTakesTheEarlierChildWindowAway) {
  const int views = MacWorld::LiveViews();
  const Rect content = {100, 200, 452, 816};
  WindowRef carbon = nullptr;
  CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &carbon);
  engine->AttachSubWindow(carbon);
  MacWorld::RunPerforms(0.05);
  const int attached = MacWorld::LiveViews();
  NSWindow* host = [[[static_cast<NSView*>(engine->GetWindow()) window] parentWindow] retain];
  EXPECT_EQ([[host childWindows] count], 1u);

  // Attached again: the earlier child window is closed first, its host window let go.
  engine->AttachSubWindow(carbon);
  MacWorld::RunPerforms(0.05);
  EXPECT_EQ([[host childWindows] count], 0u);
  EXPECT_FALSE([host isVisible]);
  EXPECT_EQ([host retainCount], 1u) << "only the test holds the first host window";
  [host release];
  EXPECT_EQ(MacWorld::LiveViews(), attached) << "one child window with its view, not two";
  NSWindow* child = [static_cast<NSView*>(engine->GetWindow()) window];
  EXPECT_TRUE([child isVisible]);

  // The engine freed while attached: the child window goes with it.
  plug.reset();
  EXPECT_EQ(MacWorld::LiveViews(), views);
  DisposeWindow(carbon);
}

TEST_F(CocoaEditorTest, TheTimerAsksForTheDirtyAreaAndTheViewDrawsItIntoTheWindow) {
  Open();
  const std::vector<MacRunLoopTimer> timers = MacWorld::RunLoopTimers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_DOUBLE_EQ(timers[0].fInterval, 1.0 / 30);
  EXPECT_TRUE(timers[0].fRepeats);
  EXPECT_EQ(timers[0].fMode, "kCFRunLoopCommonModes");
  EXPECT_EQ(timers[0].fTarget, view);
  EXPECT_TRUE([view isOpaque]);

  Add("bg", IRECT(0, 0, 616, 352), -1, IColor(255, 20, 20, 60));
  Probe* red = Add("red", IRECT(10, 20, 110, 70), -1, IColor(255, 220, 30, 30));
  Add("green", IRECT(500, 300, 600, 340), -1, IColor(255, 30, 200, 60));
  MacWorld::FireRunLoopTimers();
  const NSRect marked = MacWorld::NeedsDisplayRect(view);
  EXPECT_DOUBLE_EQ(marked.size.width, 616.0) << "every new control is dirty";
  EXPECT_DOUBLE_EQ(marked.size.height, 352.0);
  ASSERT_TRUE(MacWorld::DisplayWindow(window));
  const MacWindowPixels* pixels = MacWorld::BackingStore(window);
  pixels->WritePNG(PicturePath("cocoa-view.png"));
  EXPECT_EQ(pixels->Pixel(10, 20), 0xFFDC1E1Eu) << "the editor's top left at the window's";
  EXPECT_EQ(pixels->Pixel(109, 69), 0xFFDC1E1Eu);
  EXPECT_EQ(pixels->Pixel(110, 70), 0xFF14143Cu);
  EXPECT_EQ(pixels->Pixel(599, 339), 0xFF1EC83Cu);

  // One control changes: only its area is asked for and drawn.
  MacWorld::FireRunLoopTimers();
  EXPECT_FALSE([view needsDisplay]);
  red->mFill = IColor(255, 250, 250, 250);
  red->SetDirty(false);
  MacWorld::FireRunLoopTimers();
  const IRECT redRect(10, 20, 110, 70);
  const NSRect expected = ToNSRect(engine, &redRect);
  const NSRect asked = MacWorld::NeedsDisplayRect(view);
  EXPECT_DOUBLE_EQ(asked.origin.y, expected.origin.y);
  EXPECT_DOUBLE_EQ(asked.size.width, expected.size.width);
  LICE_FillRect(engine->GetDrawBitmap(), 300, 150, 10, 10, LICE_ARGB(255, 255, 255, 0), 1.0f, LICE_BLIT_MODE_COPY);
  MacWorld::DisplayWindow(window);
  EXPECT_EQ(pixels->Pixel(50, 40), 0xFFFAFAFAu);
  EXPECT_EQ(pixels->Pixel(305, 155), 0xFF14143Cu) << "outside the asked area the window keeps its pixels";
}

TEST_F(CocoaEditorTest, OnAScreenWithTwoPixelsAPointEveryEditorPixelCoversFour) {
  MacWorld::SetBackingScaleFactor(2.0);
  Open();
  Add("bg", IRECT(0, 0, 616, 352), -1, IColor(255, 0, 0, 0));
  Add("dot", IRECT(300, 100, 301, 101), -1, IColor(255, 255, 255, 255));
  MacWorld::FireRunLoopTimers();
  MacWorld::DisplayWindow(window);
  const MacWindowPixels* pixels = MacWorld::BackingStore(window);
  ASSERT_EQ(pixels->PixelWidth(), 1232);
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(pixels->Pixel(600 + dx, 200 + dy), 0xFFFFFFFFu);
  }
  EXPECT_EQ(pixels->Pixel(602, 200), 0xFF000000u);
}

TEST_F(CocoaEditorTest, ATickWhoseIdleHandlerClosesTheViewTouchesItNoMore) {
  const int views = MacWorld::LiveViews();
  Open();
  Add("bg", IRECT(0, 0, 616, 352));
  MacWorld::FireRunLoopTimers();
  // The GUI scale changes: the idle handler resizes the editor and the binding closes the view
  // inside the tick.
  plug->mResizeTo = 2;
  MacWorld::FireRunLoopTimers();
  EXPECT_EQ(plug->TakeLog(), Log{"resize 1232x704 1"});
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_TRUE(MacWorld::RunLoopTimers().empty());
  EXPECT_EQ(MacWorld::LiveViews(), views) << "the view went once the tick was over";
  EXPECT_EQ([[[window contentView] subviews] count], 0u);
  MacWorld::FireRunLoopTimers();
}

TEST_F(CocoaEditorTest, ATickThatClosesTheViewWhileAMenuAPanelOrAnAlertIsUpLeavesNothingBehind) {
  const int views = MacWorld::LiveViews();
  MacWorld::SetModalTimerRounds(2);
  Probe* presets = Add("presets", IRECT(30, 40, 90, 60), kSwitch);
  presets->mMenu.AddItem("Load...");
  presets->mMenu.AddItem("Save...");
  for (int session = 0; session < 3; ++session) {
    SCOPED_TRACE(session == 0 ? "menu" : session == 1 ? "panel" : "alert");
    Open();
    plug->TakeLog();
    plug->mResizeTo = 2;
    if (session == 0) {
      presets->mChooseOnPress = true;
      MacWorld::ScriptContextMenuChoice({"Save..."});
      Send(NSLeftMouseDown, 50, 50);
      presets->mChooseOnPress = false;
      EXPECT_EQ(presets->mLastChoice, &presets->mMenu) << "the choice outlives the view";
      EXPECT_EQ(presets->mMenu.mChosenItemIdx, 1);
      // The view is gone: the release goes to the window.
      MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseUp, window, At(50, 50)));
    } else if (session == 1) {
      MacWorld::ScriptPanelAnswer(1, "/presets/Loud.fxp");
      WDL_String file, folder;
      engine->PromptForFile(&file, FILE_ACTION_OPEN, &folder, "fxp");
      EXPECT_STREQ(file.Get(), "/presets/Loud.fxp");
    } else {
      MacWorld::ScriptAlertAnswer(kCFUserNotificationAlternateResponse);
      EXPECT_EQ(engine->ShowMessageBox("Save as default?", "Vexlora3", 3), 7);
    }
    const Log log = plug->TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "resize 1232x704 1"), log.end());
    EXPECT_FALSE(engine->WindowIsOpen());
    EXPECT_TRUE(MacWorld::RunLoopTimers().empty());
    EXPECT_EQ(MacWorld::LiveViews(), views) << "the view went with its tick";
    engine->Resize(616, 352, 1);
  }
}

TEST_F(CocoaEditorTest, TheFrameRateChangesTheTimerAndTheEngine) {
  Open();
  engine->UpdateFPS(60);
  std::vector<MacRunLoopTimer> timers = MacWorld::RunLoopTimers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_DOUBLE_EQ(timers[0].fInterval, 1.0 / 60);
  EXPECT_EQ(engine->FPS(), 60);
  engine->UpdateFPS(0);  // refused
  timers = MacWorld::RunLoopTimers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_DOUBLE_EQ(timers[0].fInterval, 1.0 / 60);
  EXPECT_EQ(engine->FPS(), 60);
  [view killTimer];
  EXPECT_TRUE(MacWorld::RunLoopTimers().empty());
  EXPECT_EQ(view->mTimer, nil);
}

TEST_F(CocoaEditorTest, ClosingFromEitherSideClosesOnceAndLeavesTheViewDetachedWithoutATimer) {
  plug.reset();
  for (int from = 0; from < 3; ++from) {
    SCOPED_TRACE(from == 0 ? "the engine's side" : from == 1 ? "the view's side" : "the view's side, no parent");
    const int views = MacWorld::LiveViews();
    CountingMac counting(nullptr, 616, 352, 30);
    IGraphicsCocoa_vVexlora3_rtas* opened =
        static_cast<IGraphicsCocoa_vVexlora3_rtas*>(counting.OpenWindow(from < 2 ? [window contentView] : nil));
    counting.mCloses = 0;  // the open closes first
    [opened retain];
    if (from == 0) {
      counting.CloseWindow();
    } else {
      [opened removeFromSuperview];
    }
    EXPECT_EQ(counting.mCloses, 1);
    EXPECT_FALSE(counting.WindowIsOpen());
    EXPECT_EQ(opened->mGraphics, nullptr);
    EXPECT_EQ(opened->mTimer, nil);
    EXPECT_EQ([opened superview], nil);
    EXPECT_TRUE(MacWorld::RunLoopTimers().empty());
    EXPECT_EQ([opened retainCount], 1u) << "no one else holds it";
    [opened removeFromSuperview];  // again: nothing more
    EXPECT_EQ(counting.mCloses, 1);
    [opened release];
    EXPECT_EQ(MacWorld::LiveViews(), views);
  }
}

TEST_F(CocoaEditorTest, TooltipsNameTheControlUnderTheMouse) {
  engine->mEnableTooltips = true;
  engine->mHandleMouseOver = true;
  Add("bg", IRECT(0, 0, 616, 352));
  Add("gain", IRECT(10, 20, 30, 40))->SetTooltip("Gain");
  Probe* hidden = Add("mode", IRECT(100, 20, 130, 40));
  hidden->SetTooltip("Mode");
  hidden->Hide(true);
  Open();
  EXPECT_EQ([view toolTipCount], 2u) << "the background and the gain, not the hidden one";
  std::string text = "?";
  Send(NSMouseMoved, 20, 30);
  EXPECT_TRUE(MacWorld::ToolTipAt(view, NSMakePoint(20, 320), &text));
  EXPECT_EQ(text, "Gain");
  Send(NSMouseMoved, 300, 300);
  EXPECT_TRUE(MacWorld::ToolTipAt(view, NSMakePoint(300, 50), &text));
  EXPECT_EQ(text, "") << "the background has no tooltip";
}

TEST_F(CocoaEditorTest, WithoutAnEngineTheViewDrawsNothingAndIgnoresEvents) {
  IGraphicsCocoa_vVexlora3_rtas* bare = [[[IGraphicsCocoa_vVexlora3_rtas alloc] init] autorelease];
  EXPECT_EQ(bare->mGraphics, nullptr);
  EXPECT_EQ(bare->mTimer, nil);
  EXPECT_FALSE([bare isOpaque]);
  EXPECT_TRUE([bare acceptsFirstResponder]);
  [[window contentView] addSubview:bare];
  EXPECT_EQ([window firstResponder], bare);
  [bare drawRect:NSMakeRect(0, 0, 10, 10)];
  int x = 7, y = 7;
  [bare getMouseXY:MacWorld::MouseEvent(NSLeftMouseDown, window, NSMakePoint(5, 5)) x:&x y:&y];
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
  [window makeMainWindow];
  MacWorld::SendEvent(MacWorld::KeyEvent(window, 47, "."));
  EXPECT_TRUE(MacWorld::PostedEvents().empty());
  EXPECT_EQ(std::string([[bare view:bare stringForToolTip:1 point:NSMakePoint(0, 0) userData:nullptr] UTF8String]), "");
  [bare removeFromSuperview];
}
