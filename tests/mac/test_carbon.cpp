// Carbon over the window world: handler chains, typed parameters, timers, windows and views,
// drawing, menus, help tags, edit-text fields, and stale handles.
#include <string>
#include <vector>

#include "CarbonWorld.h"
#include "MacWorldFixture.h"

namespace {

// A handler that logs its name and answers as told, optionally after running the rest of the
// chain.
struct LoggingHandler {
  std::string fName;
  // The vector belongs to the test and is shared by several handlers, so the order of its entries
  // is the order in which they ran.
  std::vector<std::string>* fLog;
  // The default declines the event, which lets it go on to the handler installed before this one.
  // An answer of noErr ends the chain here.
  OSStatus fAnswer = eventNotHandledErr;
  bool fCallNext = false;
  // Written only when fCallNext is set. It holds what the rest of the chain answered, which may
  // differ from fAnswer.
  OSStatus fNextAnswer = 0;
  EventHandlerRef fRef = nullptr;
  bool fRemoveSelf = false;

  // The user pointer is the LoggingHandler itself, so the object must stay alive at the same
  // address for as long as events can reach it. The name is logged before anything else, so a
  // handler that calls the next one appears ahead of it in the log.
  static OSStatus Proc(EventHandlerCallRef callRef, EventRef event, void* user) {
    LoggingHandler* self = static_cast<LoggingHandler*>(user);
    self->fLog->push_back(self->fName);
    // Needs the reference that Install stored in fRef. The removal happens while this handler is
    // still being called, and the rest of the function goes on using self, which the test owns.
    if (self->fRemoveSelf) RemoveEventHandler(self->fRef);
    if (self->fCallNext) self->fNextAnswer = CallNextEventHandler(callRef, event);
    return self->fAnswer;
  }
  // Registers this object for one kind of event on one target. A failed ASSERT_EQ leaves only this
  // function, not the calling test, which would then go on with fRef still null.
  void Install(EventTargetRef target, UInt32 eventClass, UInt32 kind) {
    const EventTypeSpec type = {eventClass, kind};
    ASSERT_EQ(InstallEventHandler(target, NewEventHandlerUPP(Proc), 1, &type, this, &fRef), noErr);
  }
};

class CarbonTest : public MacWorldTest {
 protected:
  // A Rect lists top, left, bottom, right, so the default content is 600 wide and 300 high with
  // its corner at (50, 100) on the screen. The checks are EXPECT because ASSERT cannot be used in
  // a function that returns a value; on failure the caller gets whatever the window variable
  // holds.
  WindowRef NewWindow(bool composited, Rect content = {100, 50, 400, 650}) {
    WindowRef window = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, composited ? kWindowCompositingAttribute : kWindowNoAttributes,
                              &content, &window),
              noErr);
    return window;
  }
  // Looks the content view up by its ID from the window's root view. Panes are added below it, so
  // their bounds count from the content's corner and not from the title bar.
  ControlRef ContentView(WindowRef window) {
    ControlRef content = nullptr;
    EXPECT_EQ(HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content), noErr);
    return content;
  }
  // The pane is made with the embedding feature so that other views can be put inside it, as the
  // edit-text tests do. The bounds are relative to the parent it is then added to.
  ControlRef Pane(WindowRef window, ControlRef parent, Rect bounds) {
    ControlRef pane = nullptr;
    EXPECT_EQ(CreateUserPaneControl(window, &bounds, kControlSupportsEmbedding, &pane), noErr);
    EXPECT_EQ(HIViewAddSubview(parent, pane), noErr);
    return pane;
  }
};

}  // namespace

// All three handlers sit on the same window target. Two want mouse-down and one wants mouse-up, so
// the log shows the calling order and also that the kind of event is respected.
TEST_F(CarbonTest, HandlersRunNewestFirstAndTheNextHandlerRunsOnlyOnce) {
  WindowRef window = NewWindow(true);
  std::vector<std::string> log;
  LoggingHandler host{"host", &log, noErr};
  LoggingHandler view{"view", &log};
  LoggingHandler other{"other", &log};
  host.Install(GetWindowEventTarget(window), kEventClassMouse, kEventMouseDown);
  view.Install(GetWindowEventTarget(window), kEventClassMouse, kEventMouseDown);
  other.Install(GetWindowEventTarget(window), kEventClassMouse, kEventMouseUp);

  // Unhandled by the newest, the event goes on to the one installed first.
  EXPECT_EQ(MacWorld::SendMouseDown(window, 10, 10), noErr);
  // The view handler was installed after host and declines, then host answers noErr, which becomes
  // the result of the send. The mouse-up handler leaves no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"view", "host"}));

  // Passed on by the newest and then declined: what CallNextEventHandler ran does not run
  // again, and the answer is the handler's own.
  log.clear();
  view.fCallNext = true;
  // Host answers noErr inside CallNextEventHandler, but view still returns eventNotHandledErr, and
  // that is what the sender gets. A second host entry in the log would mean the chain was walked
  // again after view declined.
  EXPECT_EQ(MacWorld::SendMouseDown(window, 10, 10), eventNotHandledErr);
  EXPECT_EQ(log, (std::vector<std::string>{"view", "host"}));
  EXPECT_EQ(view.fNextAnswer, noErr);

  // Nobody wants a wheel event; a handler removing itself while it runs is gone afterwards.
  log.clear();
  EXPECT_EQ(MacWorld::SendMouseWheel(window, 1, 1, 3), eventNotHandledErr);
  view.fCallNext = false;
  view.fRemoveSelf = true;
  // On the first click view logs itself, removes itself and declines, so host still runs. On the
  // second click host is alone, which gives view, host, host.
  MacWorld::SendMouseDown(window, 10, 10);
  MacWorld::SendMouseDown(window, 10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"view", "host", "host"}));
  // A handler that removes itself while it runs is a legitimate call and must not be noted as a
  // misuse.
  EXPECT_TRUE(MacWorld::CarbonMisuses().empty());
}

TEST_F(CarbonTest, EventParametersAreTyped) {
  EventRef event = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, 0, kEventAttributeNone, &event), noErr);
  const UInt32 clicks = 2;
  SetEventParameter(event, kEventParamClickCount, typeUInt32, sizeof(clicks), &clicks);
  UInt32 read = 0;
  EventParamType type = 0;
  ByteCount size = 0;
  // Asking with the type the value was stored under succeeds, and the call also reports the actual
  // type and size through the optional outputs. Later calls pass null for those two.
  EXPECT_EQ(GetEventParameter(event, kEventParamClickCount, typeUInt32, &type, sizeof(read), &size, &read), noErr);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(type, static_cast<EventParamType>(typeUInt32));
  EXPECT_EQ(size, sizeof(UInt32));
  // SInt32 has the same size as the stored UInt32, yet the value is not reinterpreted: a differing
  // type is an error of its own, distinct from the one for a parameter that was never set.
  EXPECT_EQ(GetEventParameter(event, kEventParamClickCount, typeSInt32, nullptr, sizeof(read), nullptr, &read),
            errAECoercionFail);
  EXPECT_EQ(GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(read), nullptr, &read),
            eventParameterNotFoundErr);
  UInt16 tooSmall = 0;
  // The wildcard accepts whatever type is stored, so the two-byte buffer for a four-byte value is
  // the one thing wrong here. The call fails instead of cutting the value short.
  EXPECT_EQ(
      GetEventParameter(event, kEventParamClickCount, typeWildCard, nullptr, sizeof(tooSmall), nullptr, &tooSmall),
      paramErr);
  EXPECT_EQ(GetEventClass(event), static_cast<UInt32>(kEventClassMouse));
  EXPECT_EQ(GetEventKind(event), static_cast<UInt32>(kEventMouseDown));
  ReleaseEvent(event);
}

TEST_F(CarbonTest, TimersFireWhenTheTestFiresThemAndSurviveRemovingThemselves) {
  struct Count {
    int fTicks = 0;
    EventLoopTimerRef fTimer = nullptr;
    // Zero means the timer is never removed by its callback, because the count is raised before it
    // is compared and so starts at 1.
    int fStopAfter = 0;
    static void Proc(EventLoopTimerRef timer, void* user) {
      Count* self = static_cast<Count*>(user);
      // Removes the timer passed to the callback, while that timer is firing. With fStopAfter at 1
      // this happens on the very first tick.
      if (++self->fTicks == self->fStopAfter) RemoveEventLoopTimer(timer);
    }
  } steady, once;
  once.fStopAfter = 1;
  ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.0, 1.0 / 30, NewEventLoopTimerUPP(Count::Proc), &steady,
                                  &steady.fTimer),
            noErr);
  // The delay of 0.5 and the interval of 2 seconds do not have to pass: firing is driven by the
  // test, so this timer ticks in the first round, removes itself and misses the other two.
  ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.5, 2.0, NewEventLoopTimerUPP(Count::Proc), &once, &once.fTimer),
            noErr);
  MacWorld::FireTimers(3);
  EXPECT_EQ(steady.fTicks, 3);
  EXPECT_EQ(once.fTicks, 1);
  // Only the steady timer is left. Its record keeps the interval it was installed with and the
  // number of times it fired.
  const std::vector<MacTimerInstalled> timers = MacWorld::Timers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].fTimer, steady.fTimer);
  EXPECT_DOUBLE_EQ(timers[0].fInterval, 1.0 / 30);
  EXPECT_EQ(timers[0].fFired, 3);
  EXPECT_EQ(RemoveEventLoopTimer(once.fTimer), paramErr) << "a removed timer is not there any more";
  // A refused call leaves its function name in the list of misuses. The removal inside the
  // callback was valid, so the one entry comes from the second removal just above.
  EXPECT_EQ(MacWorld::CarbonMisuses(), std::vector<std::string>{"RemoveEventLoopTimer"});
}

TEST_F(CarbonTest, WindowsHaveTheirAttributesBoundsTitleBarAndPort) {
  WindowRef window = NewWindow(true);
  WindowAttributes attributes = 0;
  GetWindowAttributes(window, &attributes);
  EXPECT_TRUE(attributes & kWindowCompositingAttribute);
  Rect content, title;
  GetWindowBounds(window, kWindowContentRgn, &content);
  GetWindowBounds(window, kWindowTitleBarRgn, &title);
  EXPECT_EQ(content.top, 100);
  EXPECT_EQ(content.left, 50);
  // The title bar is 22 points high and ends where the content begins, so it spans 78 to 100 on
  // the screen. Mouse locations measured from the window's top must add these 22 points to a
  // content position.
  EXPECT_EQ(title.bottom - title.top, 22);
  EXPECT_EQ(title.bottom, 100);

  content.right = static_cast<int16_t>(content.left + 200);
  content.bottom = static_cast<int16_t>(content.top + 100);
  EXPECT_EQ(SetWindowBounds(window, kWindowContentRgn, &content), noErr);
  // Setting the content bounds also resizes the window's pixels to 200 by 100 points, so a
  // reference or size taken before the call should not be relied on afterwards.
  EXPECT_EQ(MacWorld::WindowPixels(window)->WidthPoints(), 200);
  EXPECT_EQ(MacWorld::WindowPixels(window)->HeightPoints(), 100);

  CGrafPtr port = GetWindowPort(window);
  EXPECT_EQ(GetWindowFromPort(port), window);
  Rect bounds;
  GetPortBounds(port, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.right, 200);
  const Rect moved = {-20, -10, 0, 0};
  // Only the top and left of the new bounds count, as the origin of the port. The zero bottom and
  // right are ignored: a height of 100 from -20 ends at 80, and a width of 200 from -10 ends at
  // 190.
  SetPortBounds(port, &moved);
  GetPortBounds(port, &bounds);
  EXPECT_EQ(bounds.top, -20);
  EXPECT_EQ(bounds.left, -10);
  EXPECT_EQ(bounds.bottom, 80) << "the port keeps the content's size";
  EXPECT_EQ(bounds.right, 190);
}

TEST_F(CarbonTest, ACompositedViewIsDrawnWhereItLiesWithinTheAreaMarkedForDisplay) {
  WindowRef window = NewWindow(true, Rect{100, 50, 140, 110});                // 60 x 40
  ControlRef pane = Pane(window, ContentView(window), Rect{10, 20, 30, 50});  // 30 x 20 at (20, 10)
  struct Drawn {
    // The bounds of the region the draw event carried, in the coordinates of the view and not of
    // the window.
    Rect fRegion;
    static OSStatus Proc(EventHandlerCallRef, EventRef event, void* user) {
      RgnHandle region = nullptr;
      CGContextRef context = nullptr;
      GetEventParameter(event, kEventParamRgnHandle, typeQDRgnHandle, nullptr, sizeof(region), nullptr, &region);
      GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof(context), nullptr, &context);
      Rect r;
      GetRegionBounds(region, &r);
      static_cast<Drawn*>(user)->fRegion = r;
      // A white image over the whole view: only the marked area may change.
      std::vector<unsigned char> white(30 * 20 * 4, 0xFF);
      CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
      // The provider reads the vector's memory in place and has no release callback, so the vector
      // must outlive the image. Everything is drawn and released before the handler returns.
      CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, white.data(), white.size(), nullptr);
      // A row is 30 pixels of 4 bytes, hence 120 bytes. The first byte of each pixel is skipped,
      // and the other three are red, green and blue.
      CGImageRef image = CGImageCreate(30, 20, 8, 32, 120, space, kCGImageAlphaNoneSkipFirst, provider, nullptr, false,
                                       kCGRenderingIntentDefault);
      CGContextDrawImage(context, CGRectMake(0, 0, 30, 20), image);
      CGImageRelease(image);
      CGDataProviderRelease(provider);
      CGColorSpaceRelease(space);
      return noErr;
    }
  } drawn;
  const EventTypeSpec draw = {kEventClassControl, kEventControlDraw};
  InstallEventHandler(GetControlEventTarget(pane), Drawn::Proc, 1, &draw, &drawn, nullptr);

  // Neither creating the pane nor adding it has marked it for display, so there is nothing to draw
  // and the handler is not called.
  EXPECT_FALSE(MacWorld::RedrawWindow(window));
  const HIRect area = CGRectMake(5, 4, 10, 6);
  // The area is given in the pane's own coordinates. With the pane at (20, 10), the 10 by 6 area
  // at (5, 4) covers window pixels 25 to 34 across and 14 to 19 down.
  HIViewSetNeedsDisplayInRect(pane, &area, true);
  EXPECT_EQ(MacWorld::NeedsDisplay(pane).size.width, 10);
  EXPECT_TRUE(MacWorld::RedrawWindow(window));
  // The handler sees the area from the pane's corner: left is 5, and bottom is 4 + 6 = 10. The
  // pane's place in the window is not added.
  EXPECT_EQ(drawn.fRegion.left, 5);
  EXPECT_EQ(drawn.fRegion.bottom, 10);
  EXPECT_EQ(MacWorld::NeedsDisplay(pane).size.width, 0) << "drawn: marked no more";
  const MacWindowPixels& pixels = *MacWorld::WindowPixels(window);
  // The handler painted the whole pane white, so the checks at the area's first and last pixels,
  // and just beside them, show that the context was clipped to the marked part.
  EXPECT_EQ(pixels.Pixel(25, 14), 0xFFFFFFFFu) << "inside the area, at the pane's place";
  EXPECT_EQ(pixels.Pixel(34, 19), 0xFFFFFFFFu);
  EXPECT_EQ(pixels.Pixel(35, 14), 0xFF000000u) << "outside the area";
  EXPECT_EQ(pixels.Pixel(24, 14), 0xFF000000u);
  EXPECT_EQ(pixels.Pixel(25, 13), 0xFF000000u);

  // A view that is not shown is not drawn.
  HIViewSetNeedsDisplay(pane, true);
  // The pane is marked first and hidden afterwards, so the missing redraw is due to its visibility
  // and not to a lack of marking.
  HIViewSetVisible(pane, false);
  EXPECT_FALSE(MacWorld::RedrawWindow(window));
}

TEST_F(CarbonTest, ControlsOfANonCompositedWindowNeedARootAndAreDrawnWithThePort) {
  WindowRef window = NewWindow(false);
  ControlRef root = nullptr;
  // Unlike the composited windows above, this one starts without a root control. It has to be
  // created before a control can be embedded in it.
  EXPECT_EQ(GetRootControl(window, &root), errNoRootControl);
  ASSERT_EQ(CreateRootControl(window, &root), noErr);
  const Rect bounds = {0, 0, 10, 10};
  ControlRef pane = nullptr;
  CreateUserPaneControl(window, &bounds, 0, &pane);
  ControlRef inner = nullptr;
  CreateUserPaneControl(window, &bounds, 0, &inner);
  // Features of 0 keep a pane from taking children, but do not keep it from being a child itself:
  // the same pane is embedded in the root next.
  EXPECT_EQ(EmbedControl(inner, pane), errControlIsNotEmbedder) << "a pane without the embedding feature";
  EXPECT_EQ(EmbedControl(pane, root), noErr);
  EXPECT_EQ(HIViewGetSuperview(pane), root);

  struct Ports {
    // One entry for each draw event. Comparing the whole vector below checks both that the port is
    // the window's and that the pane was drawn exactly once.
    std::vector<CGrafPtr> fSeen;
    static OSStatus Proc(EventHandlerCallRef, EventRef event, void* user) {
      CGrafPtr port = nullptr;
      // Here the draw event is asked for a port, where the composited test asks for a CGContext
      // and a region.
      GetEventParameter(event, kEventParamGrafPort, typeGrafPtr, nullptr, sizeof(port), nullptr, &port);
      static_cast<Ports*>(user)->fSeen.push_back(port);
      return noErr;
    }
  } ports;
  const EventTypeSpec draw = {kEventClassControl, kEventControlDraw};
  InstallEventHandler(GetControlEventTarget(pane), Ports::Proc, 1, &draw, &ports, nullptr);
  UpdateControls(window, nullptr);
  EXPECT_EQ(ports.fSeen, std::vector<CGrafPtr>{GetWindowPort(window)});
  EXPECT_EQ(MacWorld::ControlUpdates(window), 1);

  CGContextRef context = nullptr;
  // Each begin needs its matching end with the same port. The end takes the address of the context
  // and sets it to null, so the caller cannot go on drawing with it.
  ASSERT_EQ(QDBeginCGContext(GetWindowPort(window), &context), noErr);
  EXPECT_EQ(MacWorld::PortContextsOpen(), 1);
  QDEndCGContext(GetWindowPort(window), &context);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(MacWorld::PortContextsOpen(), 0);
}

TEST_F(CarbonTest, ViewsAreFoundUnderTheMouseAndConvertedToTheScreen) {
  WindowRef window = NewWindow(true);
  MacWorld::SetWindowDeviceScale(window, 2.0);
  // The pane is 616 wide and 352 high, which is more than the 600 by 300 content, so a click in
  // the content that misses the field lands on the pane.
  ControlRef pane = Pane(window, ContentView(window), Rect{0, 0, 352, 616});
  ControlRef field = nullptr;
  const Rect box = {10, 20, 26, 60};
  // No window is given, so the box gets its meaning from the parent the field is added to later:
  // left 20, top 10, 40 wide and 16 high.
  CreateEditUnicodeTextControl(nullptr, &box, nullptr, false, nullptr, &field);
  EXPECT_FALSE(HIViewIsVisible(field)) << "made without a window: hidden until shown";
  HIViewAddSubview(pane, field);
  HIViewSetVisible(field, true);

  EventRef event = nullptr;
  CreateEvent(nullptr, kEventClassMouse, kEventMouseDown, 0, 0, &event);
  // The content point (30, 15) lies in the field, which spans 20 to 60 across and 10 to 26 down.
  // The pane contains that point too, but the innermost view is the expected hit.
  const HIPoint onField = CGPointMake(30, 15 + 22);  // from the top of the title bar
  SetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, sizeof(onField), &onField);
  HIViewRef hit = nullptr;
  EXPECT_EQ(HIViewGetViewForMouseEvent(HIViewGetRoot(window), event, &hit), noErr);
  EXPECT_EQ(hit, field);
  // Less the title bar this is 78 down in the content, well below the field's lower edge at 26.
  const HIPoint onPane = CGPointMake(100, 100);
  SetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, sizeof(onPane), &onPane);
  HIViewGetViewForMouseEvent(HIViewGetRoot(window), event, &hit);
  EXPECT_EQ(hit, pane);
  ReleaseEvent(event);

  HIRect r = CGRectMake(5, 7, 1, 1);
  // Window, field and point are added up in points and then scaled: 50 + 20 + 5 = 75 gives 150
  // pixels across, and 100 + 10 + 7 = 117 gives 234 down. The size is scaled as well, so one point
  // becomes two pixels.
  ASSERT_EQ(HIRectConvert(&r, kHICoordSpaceView, field, kHICoordSpaceScreenPixel, nullptr), noErr);
  EXPECT_DOUBLE_EQ(r.origin.x, (50 + 20 + 5) * 2.0);
  EXPECT_DOUBLE_EQ(r.origin.y, (100 + 10 + 7) * 2.0);
  EXPECT_DOUBLE_EQ(r.size.width, 2.0);
}

TEST_F(CarbonTest, AnEditTextFieldEditsTheKeysNoHandlerTook) {
  WindowRef window = NewWindow(true);
  ControlRef pane = Pane(window, ContentView(window), Rect{0, 0, 352, 616});
  ControlRef field = nullptr;
  const Rect box = {10, 20, 26, 60};
  CreateEditUnicodeTextControl(nullptr, &box, nullptr, false, nullptr, &field);
  HIViewAddSubview(pane, field);
  HIViewSetVisible(field, true);
  CFStringRef text = CFStringCreateWithCString(nullptr, "12.5", kCFStringEncodingUTF8);
  // The data is the string reference itself, hence its address and the size of a reference. The
  // field still shows the text after the release below, so it does not depend on the caller's
  // reference.
  SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(text), &text);
  CFRelease(text);
  // From 0 to 4 selects all of "12.5", so the first key the field receives replaces the whole
  // text.
  const ControlEditTextSelectionRec all = {0, 4};
  SetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof(all), &all);

  // Keys go to the window while nothing has the focus.
  std::vector<std::string> log;
  LoggingHandler windowKeys{"window", &log};
  windowKeys.Install(GetWindowEventTarget(window), kEventClassKeyboard, kEventRawKeyDown);
  MacWorld::TypeText(window, "7");
  EXPECT_EQ(log, std::vector<std::string>{"window"});
  EXPECT_EQ(MacWorld::EditText(field), "12.5");

  SetKeyboardFocus(window, field, kControlEditTextPart);
  MacWorld::TypeText(window, "7");
  EXPECT_EQ(MacWorld::EditText(field), "7") << "the selection is replaced";
  // The text becomes "789" with the caret at the end. Left arrow puts the caret before the 9,
  // backspace takes the 8 and leaves "79", and forward delete then takes the 9.
  MacWorld::TypeText(window, "89");
  MacWorld::SendRawKey(window, 123, 0x1C);  // left arrow
  MacWorld::TypeText(window, "\b");
  EXPECT_EQ(MacWorld::EditText(field), "79");
  MacWorld::SendRawKey(window, 117, 127);  // forward delete
  EXPECT_EQ(MacWorld::EditText(field), "7");
  // The one entry is the key typed before the field had the focus. This is checked ahead of the
  // Return key, which the field does not take.
  EXPECT_EQ(log.size(), 1u) << "the field took every key";
  EXPECT_EQ(MacWorld::SendRawKey(window, 36, 13), eventNotHandledErr) << "Return means nothing to the field";

  char bytes[2] = {};
  Size length = 0;
  // The two-byte buffer is large enough, and the reported length is that of the text alone,
  // without a terminator.
  GetControlData(field, kControlEntireControl, kControlEditTextTextTag, sizeof(bytes), bytes, &length);
  EXPECT_EQ(length, 1);
  CFStringRef read = nullptr;
  // Reading the string hands the caller a reference of its own, which is released below.
  ASSERT_EQ(GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(read), &read, nullptr),
            noErr);
  char out[8];
  EXPECT_TRUE(CFStringGetCString(read, out, sizeof(out), kCFStringEncodingUTF8));
  EXPECT_STREQ(out, "7");
  CFRelease(read);

  // A click on the field gives it the focus.
  SetKeyboardFocus(window, nullptr, kControlFocusNoPart);
  // This position counts from the content's corner, so (30, 15) is inside the field without adding
  // the title bar's height.
  MacWorld::SendMouseDown(window, 30, 15);
  EXPECT_EQ(MacWorld::EditClicks(field), 1);
  ControlRef focus = nullptr;
  GetKeyboardFocus(window, &focus);
  EXPECT_EQ(focus, field);
}

TEST_F(CarbonTest, APopupAnswersWithTheItemItsPathNamesAndMenusAreCounted) {
  MenuRef top = nullptr, sub = nullptr;
  const MenuID topID = UniqueID('MENU');
  CreateNewMenu(topID, kMenuAttrCondenseSeparators, &top);
  InsertMenu(top, kInsertHierarchicalMenu);
  const MenuID subID = UniqueID('MENU');
  EXPECT_NE(subID, topID);
  CreateNewMenu(subID, 0, &sub);
  // Appends an item and drops the string at once. The texts are still found in the popup's record
  // later, so the menu does not rely on the caller's reference.
  auto add = [](MenuRef menu, const char* text, MenuItemAttributes attributes) {
    CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
    AppendMenuItemTextWithCFString(menu, s, attributes, 0, nullptr);
    CFRelease(s);
  };
  add(top, "One", 0);
  add(top, "", kMenuItemAttrSeparator);
  add(top, "More", 0);
  add(top, "Off", kMenuItemAttrDisabled);
  add(sub, "Deep", 0);
  // Items are numbered from 1 and the separator counts, so "More" is item 3.
  SetMenuItemHierarchicalMenu(top, 3, sub);
  InsertMenu(sub, kInsertHierarchicalMenu);
  // Gives up the test's own reference while the menu list and the parent item still hold the
  // submenu, so both menus stay alive.
  ReleaseMenu(sub);
  CheckMenuItem(top, 1, true);
  EXPECT_EQ(MacWorld::LiveMenus(), 2);
  EXPECT_EQ(MacWorld::MenuListSize(), 2);

  // The choices are queued and each popup uses up one, in order. Each names the path of item texts
  // from the top menu down.
  MacWorld::ScriptMenuChoice({"More", "Deep"});
  MacWorld::ScriptMenuChoice({"Off"});
  MacWorld::ScriptMenuChoice({"More"});
  const SInt32 deep = PopUpMenuSelect(top, 200, 300, 1);
  // The result packs the menu's ID into the upper 16 bits and the item's number into the lower 16.
  // The choice was made in the submenu, so the ID is that of the submenu and not of the menu
  // popped up.
  EXPECT_EQ(deep >> 16, subID);
  EXPECT_EQ(deep & 0xFFFF, 1);
  EXPECT_EQ(PopUpMenuSelect(top, 200, 300, 1), 0) << "a disabled item cannot be chosen";
  EXPECT_EQ(PopUpMenuSelect(top, 200, 300, 1), 0) << "an item with a submenu opens it";
  EXPECT_EQ(PopUpMenuSelect(top, 200, 300, 1), 0) << "no script: dismissed";
  // The disabled item and the item with a submenu each count as a script error. The popup without
  // a script is an ordinary dismissal and adds none.
  EXPECT_EQ(MacWorld::MenuScriptErrors().size(), 2u);

  const MacPopupShown& shown = MacWorld::PopupsShown().at(0);
  // PopUpMenuSelect takes the top before the left, so 200 is the vertical position.
  EXPECT_EQ(shown.fTop, 200);
  EXPECT_EQ(shown.fLeft, 300);
  ASSERT_EQ(shown.fMenu.fItems.size(), 4u);
  // The record counts items from 0, so menu item 1 is at index 0 and "More" is at index 2.
  EXPECT_TRUE(shown.fMenu.fItems[0].fChecked);
  EXPECT_EQ(shown.fMenu.fItems[1].fAttributes, static_cast<MenuItemAttributes>(kMenuItemAttrSeparator));
  ASSERT_EQ(shown.fMenu.fItems[2].fSubmenu.size(), 1u);
  EXPECT_EQ(shown.fMenu.fItems[2].fSubmenu[0].fItems[0].fText, "Deep");

  // The list and the parent item hold the submenu; the last release frees the tree.
  DeleteMenu(subID);
  // Once off the list the submenu cannot be looked up by its ID, yet it stays alive because the
  // parent item still holds it.
  EXPECT_EQ(GetMenuHandle(subID), nullptr);
  EXPECT_EQ(MacWorld::LiveMenus(), 2);
  DeleteMenu(topID);
  // The list has just let go of the top menu, so this gives up the last reference, the one from
  // its creation. Freeing it frees the submenu too, and the count drops from 2 to 0.
  ReleaseMenu(top);
  EXPECT_EQ(MacWorld::LiveMenus(), 0);
  EXPECT_EQ(MacWorld::MenuListSize(), 0);
  EXPECT_TRUE(MacWorld::CarbonMisuses().empty());
}

TEST_F(CarbonTest, HelpTagsFontsAndTheCursor) {
  HMHelpContentRec help = {};
  help.version = kMacHelpVersion;
  help.absHotRect = {10, 20, 11, 21};
  help.tagSide = kHMAbsoluteCenterAligned;
  help.content[0].contentType = kHMCFStringLocalizedContent;
  help.content[0].u.tagCFString = CFStringCreateWithCString(nullptr, "Gain", kCFStringEncodingUTF8);
  // The second content slot must say that it is empty, since the record has room for two.
  help.content[1].contentType = kHMNoContent;
  HMDisplayTag(&help);
  CFRelease(help.content[0].u.tagCFString);
  EXPECT_TRUE(MacWorld::HelpTag().fShown);
  EXPECT_EQ(MacWorld::HelpTag().fText, "Gain") << "the tag keeps its own copy";
  HMHideTag();
  EXPECT_FALSE(MacWorld::HelpTag().fShown);
  EXPECT_EQ(MacWorld::HelpTagHides(), 1);

  CFStringRef verdana = CFStringCreateWithCString(nullptr, "Verdana", kCFStringEncodingUTF8);
  CFStringRef unknown = CFStringCreateWithCString(nullptr, "No Such Face", kCFStringEncodingUTF8);
  EXPECT_EQ(MacWorld::FontFamilyName(ATSFontFamilyFindFromName(verdana, kATSOptionFlagsDefault)), "Verdana");
  // An unknown name gives the unspecified value and not some substitute font, so a caller can tell
  // that the face is missing.
  EXPECT_EQ(ATSFontFamilyFindFromName(unknown, kATSOptionFlagsDefault),
            static_cast<ATSFontFamilyRef>(kATSFontFamilyRefUnspecified));
  CFRelease(verdana);
  CFRelease(unknown);

  SetThemeCursor(kThemeIBeamCursor);
  EXPECT_EQ(MacWorld::CurrentThemeCursor(), static_cast<ThemeCursor>(kThemeIBeamCursor));
}

TEST_F(CarbonTest, HandlesOfDisposedObjectsAreRefusedAndNeverReused) {
  WindowRef window = NewWindow(true);
  ControlRef pane = Pane(window, ContentView(window), Rect{0, 0, 10, 10});
  std::vector<std::string> log;
  LoggingHandler handler{"pane", &log, noErr};
  handler.Install(GetControlEventTarget(pane), kEventClassControl, kEventControlDraw);
  // Disposing the window takes along the views in it and the handlers installed on them. The
  // test's variables keep the old handle values on purpose.
  DisposeWindow(window);
  EXPECT_FALSE(MacWorld::ControlExists(pane));
  EXPECT_EQ(MacWorld::LiveControls(), 0);

  WindowRef again = NewWindow(true);
  // The new window must not get the old handle's value, or a stale handle would quietly act on the
  // wrong window.
  EXPECT_NE(again, window);
  EXPECT_EQ(RemoveEventHandler(handler.fRef), paramErr) << "the handler went with its window";
  EXPECT_EQ(HIViewSetNeedsDisplay(pane, true), errUnknownControl);
  // The window is checked before the output pointer matters, so the null pointer does not change
  // the answer.
  EXPECT_EQ(GetWindowAttributes(window, nullptr), errInvalidWindowRef);
  // Each refused call is noted in the order it was made. Asking ControlExists about the disposed
  // pane is not a misuse.
  EXPECT_EQ(MacWorld::CarbonMisuses(),
            (std::vector<std::string>{"RemoveEventHandler", "HIViewSetNeedsDisplay", "GetWindowAttributes"}));
}

TEST_F(CarbonTest, TextsNotValidInTheirEncodingMakeNoStringAndNullStringsAreRefused) {
  struct Case {
    const char* fText;
    CFStringEncoding fEncoding;
    bool fMade;
  };
  // clang-format off
  const Case cases[] = {
    {"Gain",               kCFStringEncodingUTF8,     true},
    {"\xc3\xa9t\xc3\xa9",       kCFStringEncodingUTF8,     true},
    {"\xff",               kCFStringEncodingUTF8,     false},
    {"\xc3",               kCFStringEncodingUTF8,     false},  // cut short
    {"\xc0\xaf",           kCFStringEncodingUTF8,     false},  // not the shortest form
    {"\xed\xa0\x80",       kCFStringEncodingUTF8,     false},  // a surrogate
    {"\xff",               kCFStringEncodingMacRoman, true},   // every byte is a character there
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fText);
    CFStringRef copied = CFStringCreateWithCString(nullptr, c.fText, c.fEncoding);
    // With the null allocator the string does not try to free the bytes, which are a literal here.
    // Both ways of creating a string must agree on which texts are valid.
    CFStringRef kept = CFStringCreateWithCStringNoCopy(nullptr, c.fText, c.fEncoding, kCFAllocatorNull);
    EXPECT_EQ(copied != nullptr, c.fMade);
    EXPECT_EQ(kept != nullptr, c.fMade);
    // CFRelease must not be given null, and null is the expected result for several of the cases.
    if (copied) CFRelease(copied);
    if (kept) CFRelease(kept);
  }
  EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 0);

  // What crashes on the system with a null string is refused and noted.
  MenuRef menu = nullptr;
  CreateNewMenu(300, 0, &menu);
  EXPECT_EQ(InsertMenuItemTextWithCFString(menu, nullptr, 0, 0, 0), paramErr);
  EXPECT_EQ(CountMenuItems(menu), 0);
  ControlRef field = nullptr;
  const Rect bounds = {0, 0, 16, 40};
  CreateEditUnicodeTextControl(nullptr, &bounds, nullptr, false, nullptr, &field);
  CFStringRef none = nullptr;
  // The data pointer itself is valid; it is the reference stored there that is null, and the call
  // has to look at it to refuse.
  EXPECT_EQ(SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(none), &none), paramErr);
  HMHelpContentRec help = {};
  help.content[0].contentType = kHMCFStringLocalizedContent;
  EXPECT_EQ(HMDisplayTag(&help), paramErr);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 0);
  EXPECT_EQ(ATSFontFamilyFindFromName(nullptr, kATSOptionFlagsDefault), kATSFontFamilyRefUnspecified);
  EXPECT_EQ(MacWorld::CarbonMisuses(), (std::vector<std::string>{"InsertMenuItemTextWithCFString", "SetControlData",
                                                                 "HMDisplayTag", "ATSFontFamilyFindFromName"}));
  // The field was made without a window and never added to one, so no window would take it along
  // and it is disposed by itself.
  DisposeControl(field);
  ReleaseMenu(menu);
}
