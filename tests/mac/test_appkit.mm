// The AppKit side of the stand-in: strings and character sets, timers on the run loop, event
// delivery and the posted-event queue, view conversions and display, menus, text fields with
// formatters, the screen, fonts, colours and tooltips.
#include <climits>
#include <string>
#include <vector>

#include "AppKit/AppKit.h"
#include "CocoaWorld.h"
#include "MacWorldFixture.h"

namespace {

std::vector<std::string> gLog;

std::string Text(NSString* s) { return s ? [s UTF8String] : "(null)"; }

}  // namespace

// Logs what reaches it as "<name> <event> x,y" (view coordinates).
@interface LoggingView : NSView {
 @public
  const char* mName;
  BOOL mAcceptsFocus;
  NSRect mDrawn;
  BOOL mHadContext;
}
@end

@implementation LoggingView
- (void)log:(const char*)what event:(NSEvent*)event {
  const NSPoint p = [self convertPoint:[event locationInWindow] fromView:nil];
  gLog.push_back(std::string(mName) + " " + what + " " + std::to_string(static_cast<int>(p.x)) + "," +
                 std::to_string(static_cast<int>(p.y)));
}
- (BOOL)acceptsFirstResponder {
  return mAcceptsFocus;
}
- (void)mouseDown:(NSEvent*)event {
  [self log:"down" event:event];
}
- (void)mouseUp:(NSEvent*)event {
  [self log:"up" event:event];
}
- (void)mouseDragged:(NSEvent*)event {
  [self log:"drag" event:event];
}
- (void)mouseMoved:(NSEvent*)event {
  [self log:"moved" event:event];
}
- (void)scrollWheel:(NSEvent*)event {
  [self log:"wheel" event:event];
}
- (void)keyDown:(NSEvent*)event {
  gLog.push_back(std::string(mName) + " key " + Text([event characters]) +
                 ([NSApp currentEvent] == event ? " current" : ""));
}
- (void)drawRect:(NSRect)rect {
  mDrawn = rect;
  CGContextRef port = static_cast<CGContextRef>([[NSGraphicsContext currentContext] graphicsPort]);
  mHadContext = port != nullptr;
  // A red pixel at the view's origin.
  static const unsigned char red[4] = {0xFF, 0xFF, 0x00, 0x00};
  CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, red, sizeof(red), nullptr);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = CGImageCreate(1, 1, 8, 32, 4, space, kCGImageAlphaNoneSkipFirst, provider, nullptr, false,
                                   kCGRenderingIntentDefault);
  CGContextDrawImage(port, CGRectMake(0.0, 0.0, 1.0, 1.0), image);
  CGImageRelease(image);
  CGColorSpaceRelease(space);
  CGDataProviderRelease(provider);
}
@end

@interface Ticker : NSObject {
 @public
  int mTicks;
  BOOL mStopOnTick;
}
- (void)tick:(NSTimer*)timer;
@end

@implementation Ticker
- (void)tick:(NSTimer*)timer {
  ++mTicks;
  if (mStopOnTick) [timer invalidate];
}
@end

@interface Chooser : NSObject {
 @public
  id mChosen;
}
- (void)choose:(id)sender;
@end

@implementation Chooser
- (void)choose:(id)sender {
  mChosen = sender;
}
@end

@interface ChoosingView : NSView {
 @public
  id mChosen;
}
- (void)choose:(id)sender;
@end

@implementation ChoosingView
- (void)choose:(id)sender {
  mChosen = sender;
}
@end

@interface NoLetterX : NSFormatter
@end

@implementation NoLetterX
- (BOOL)isPartialStringValid:(NSString*)partialString
            newEditingString:(NSString**)newString
            errorDescription:(NSString**)error {
  (void)newString;
  (void)error;
  return Text(partialString).find('x') == std::string::npos;
}
@end

@interface EditLog : NSObject
- (void)controlTextDidEndEditing:(NSNotification*)notification;
@end

@implementation EditLog
- (void)controlTextDidEndEditing:(NSNotification*)notification {
  gLog.push_back("ended " + Text([[notification object] stringValue]) +
                 ([[notification name] isEqualToString:NSControlTextDidEndEditingNotification] ? "" : " (misnamed)"));
}
@end

@interface TipOwner : NSObject
@end

@implementation TipOwner
- (NSString*)view:(NSView*)view stringForToolTip:(NSToolTipTag)tag point:(NSPoint)point userData:(void*)data {
  (void)view;
  (void)point;
  return
      [NSString stringWithUTF8String:(std::string(static_cast<const char*>(data)) + " " + std::to_string(tag)).c_str()];
}
@end

namespace {

class CocoaWorldTest : public MacWorldTest {
 protected:
  void SetUp() override {
    MacWorldTest::SetUp();
    gLog.clear();
    mPool = [[NSAutoreleasePool alloc] init];
  }
  void TearDown() override {
    [mPool release];
    MacWorldTest::TearDown();
  }

  static NSWindow* NewWindow(NSRect frame, NSUInteger style = NSTitledWindowMask) {
    NSWindow* window = [[NSWindow alloc] initWithContentRect:frame
                                                   styleMask:style
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    [window setReleasedWhenClosed:NO];
    return window;
  }
  static LoggingView* AddView(NSView* parent, const char* name, NSRect frame, BOOL acceptsFocus = YES) {
    LoggingView* view = [[LoggingView alloc] initWithFrame:frame];
    view->mName = name;
    view->mAcceptsFocus = acceptsFocus;
    [parent addSubview:view];
    [view release];
    return view;
  }

  NSAutoreleasePool* mPool = nil;
};

}  // namespace

TEST_F(CocoaWorldTest, StringsCountUTF16UnitsAndFindCharactersFromSets) {
  NSString* micro = [NSString stringWithUTF8String:"dB\xC2\xB5"];
  EXPECT_EQ([micro length], 3u);
  EXPECT_EQ([micro characterAtIndex:2], 0xB5);
  EXPECT_EQ([micro characterAtIndex:3], 0);
  NSString* clef = [NSString stringWithUTF8String:"\xF0\x9D\x84\x9E"];  // beyond the BMP: a surrogate pair
  EXPECT_EQ([clef length], 2u);
  EXPECT_EQ([clef characterAtIndex:0], 0xD834);
  EXPECT_EQ([clef characterAtIndex:1], 0xDD1E);

  EXPECT_EQ([@" -42dB" intValue], -42);
  EXPECT_EQ([@"+7" intValue], 7);
  EXPECT_EQ([@"99999999999" intValue], INT_MAX);
  EXPECT_EQ([@"-99999999999" intValue], INT_MIN);
  EXPECT_EQ([@"dB" intValue], 0);

  NSCharacterSet* digits = [NSCharacterSet characterSetWithCharactersInString:@"0123456789"];
  EXPECT_TRUE([digits characterIsMember:'7']);
  EXPECT_FALSE([digits characterIsMember:'e']);
  EXPECT_TRUE([[digits invertedSet] characterIsMember:'e']);
  EXPECT_EQ([@"12e5" rangeOfCharacterFromSet:[digits invertedSet]].location, 2u);
  EXPECT_EQ([@"125" rangeOfCharacterFromSet:[digits invertedSet]].location, static_cast<NSUInteger>(NSNotFound));
  const NSRange beyond =
      [[NSString stringWithUTF8String:"1\xF0\x9D\x84\x9E"] rangeOfCharacterFromSet:[digits invertedSet]];
  EXPECT_EQ(beyond.location, 1u);
  EXPECT_EQ(beyond.length, 2u);

  NSMutableString* title = [[micro mutableCopy] autorelease];
  [title insertString:@"01: " atIndex:0];
  [title insertString:@"!" atIndex:7];
  [title appendString:@"?"];
  EXPECT_EQ(Text(title), "01: dB\xC2\xB5!?");
  EXPECT_EQ(Text(micro), "dB\xC2\xB5") << "the copy is its own";
}

TEST_F(CocoaWorldTest, TimersFireAsTheRunLoopTurnsAndLetGoOfTheirTargetsWhenInvalidated) {
  Ticker* ticker = [[Ticker alloc] init];
  NSTimer* repeating = [NSTimer timerWithTimeInterval:1.0 / 30
                                               target:ticker
                                             selector:@selector(tick:)
                                             userInfo:nil
                                              repeats:YES];
  NSTimer* once = [NSTimer timerWithTimeInterval:0.5 target:ticker selector:@selector(tick:) userInfo:nil repeats:NO];
  [[NSRunLoop currentRunLoop] addTimer:repeating forMode:NSRunLoopCommonModes];
  [[NSRunLoop currentRunLoop] addTimer:once forMode:NSDefaultRunLoopMode];
  EXPECT_EQ([ticker retainCount], 3u) << "each timer holds its target";
  const std::vector<MacRunLoopTimer> timers = MacWorld::RunLoopTimers();
  ASSERT_EQ(timers.size(), 2u);
  EXPECT_DOUBLE_EQ(timers[0].fInterval, 1.0 / 30);
  EXPECT_TRUE(timers[0].fRepeats);
  EXPECT_EQ(timers[0].fMode, "kCFRunLoopCommonModes");
  EXPECT_EQ(timers[0].fTarget, ticker);
  EXPECT_DOUBLE_EQ([repeating timeInterval], 1.0 / 30);

  MacWorld::FireRunLoopTimers(3);
  EXPECT_EQ(ticker->mTicks, 4) << "three ticks of the repeating timer, one of the other";
  EXPECT_FALSE([once isValid]);
  EXPECT_EQ(MacWorld::RunLoopTimers().size(), 1u);

  // A timer that stops itself while it fires.
  ticker->mStopOnTick = YES;
  MacWorld::FireRunLoopTimers(2);
  EXPECT_EQ(ticker->mTicks, 5);
  EXPECT_TRUE(MacWorld::RunLoopTimers().empty());
  EXPECT_EQ([ticker retainCount], 1u);

  // A reset stops what is left.
  [[NSRunLoop currentRunLoop] addTimer:[NSTimer timerWithTimeInterval:1.0
                                                               target:ticker
                                                             selector:@selector(tick:)
                                                             userInfo:nil
                                                              repeats:YES]
                               forMode:NSRunLoopCommonModes];
  MacWorld::Reset();
  EXPECT_TRUE(MacWorld::RunLoopTimers().empty());
  EXPECT_EQ([ticker retainCount], 1u);
  [ticker release];
}

TEST_F(CocoaWorldTest, EventsGoWhereTheSystemSendsThem) {
  NSWindow* window = NewWindow(NSMakeRect(100, 100, 400, 300));
  NSView* content = [window contentView];
  LoggingView* a = AddView(content, "a", NSMakeRect(10, 20, 100, 100));
  LoggingView* inner = AddView(a, "inner", NSMakeRect(50, 50, 20, 20), NO);
  LoggingView* b = AddView(content, "b", NSMakeRect(200, 20, 100, 100));
  EXPECT_EQ([content hitTest:NSMakePoint(65, 75)], inner);
  EXPECT_EQ([content hitTest:NSMakePoint(500, 75)], nil);
  EXPECT_DOUBLE_EQ([inner convertPoint:NSMakePoint(65, 75) fromView:nil].x, 5.0);
  EXPECT_DOUBLE_EQ([inner convertPoint:NSMakePoint(0, 0) toView:b].x, -140.0);
  EXPECT_DOUBLE_EQ([inner convertPoint:NSMakePoint(0, 0) toView:b].y, 50.0);

  [window makeKeyAndOrderFront:nil];
  EXPECT_TRUE([window isKeyWindow]);
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseDown, window, NSMakePoint(20, 30)));
  EXPECT_EQ([window firstResponder], a) << "a press focuses a view that accepts it";
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseDragged, window, NSMakePoint(250, 30)));
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseUp, window, NSMakePoint(250, 30)));
  MacWorld::SendEvent(MacWorld::ScrollEvent(window, NSMakePoint(250, 30), 0.0, 1.0));
  MacWorld::SendEvent(MacWorld::MouseEvent(NSMouseMoved, window, NSMakePoint(250, 40)));  // not accepted yet
  [window setAcceptsMouseMovedEvents:YES];
  MacWorld::SendEvent(MacWorld::MouseEvent(NSMouseMoved, window, NSMakePoint(250, 40)));
  MacWorld::SendEvent(MacWorld::KeyEvent(window, 0, "q"));
  EXPECT_EQ([NSApp currentEvent], nil);
  // The press on a view that takes no focus leaves the focus where it was.
  MacWorld::SendEvent(MacWorld::MouseEvent(NSLeftMouseDown, window, NSMakePoint(65, 75)));
  EXPECT_EQ([window firstResponder], a);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a down 10,10", "a drag 240,10", "a up 240,10", "b wheel 50,10",
                                            "a moved 240,20", "a key q current", "inner down 5,5"}));

  // Posted events wait in the queue, those posted at the start first.
  gLog.clear();
  NSEvent* first = MacWorld::KeyEvent(window, 0, "1");
  NSEvent* second = MacWorld::KeyEvent(window, 0, "2");
  [NSApp postEvent:second atStart:NO];
  [NSApp postEvent:first atStart:YES];
  EXPECT_EQ(MacWorld::PostedEvents(), (std::vector<NSEvent*>{first, second}));
  EXPECT_EQ(MacWorld::DeliverPostedEvents(1), 1);
  EXPECT_EQ(MacWorld::DeliverPostedEvents(), 1);
  EXPECT_TRUE(MacWorld::PostedEvents().empty());
  EXPECT_EQ(gLog, (std::vector<std::string>{"a key 1 current", "a key 2 current"}));

  // A view that leaves the window stops being its first responder.
  [a removeFromSuperview];
  EXPECT_EQ([window firstResponder], window);
  [window release];
}

TEST_F(CocoaWorldTest, ViewsDisplayWhatIsMarkedWithTheirOwnOriginAndBackingScale) {
  MacWorld::SetBackingScaleFactor(2.0);
  NSWindow* window = NewWindow(NSMakeRect(0, 0, 40, 30));
  LoggingView* view = AddView([window contentView], "v", NSMakeRect(10, 5, 20, 20));
  EXPECT_FALSE(MacWorld::DisplayWindow(window)) << "nothing marked";
  [view setNeedsDisplayInRect:NSMakeRect(0, 0, 4, 4)];
  [view setNeedsDisplayInRect:NSMakeRect(15, 15, 10, 10)];  // cut to the view
  const NSRect marked = MacWorld::NeedsDisplayRect(view);
  EXPECT_DOUBLE_EQ(marked.size.width, 20.0);
  EXPECT_DOUBLE_EQ(marked.size.height, 20.0);
  EXPECT_TRUE(MacWorld::DisplayWindow(window));
  EXPECT_TRUE(view->mHadContext);
  EXPECT_DOUBLE_EQ(view->mDrawn.size.width, 20.0);
  EXPECT_FALSE([view needsDisplay]);
  EXPECT_EQ([NSGraphicsContext currentContext], nil) << "only while drawing";
  const MacWindowPixels* pixels = MacWorld::BackingStore(window);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->PixelWidth(), 80);
  // The view's origin is its bottom-left corner: 10 points right of and 5 above the window's.
  const int x = 2 * 10;
  const int y = pixels->PixelHeight() - 2 * 5 - 1;
  EXPECT_EQ(pixels->Pixel(x, y), 0xFFFF0000u);
  EXPECT_EQ(pixels->Pixel(x + 1, y - 1), 0xFFFF0000u);
  EXPECT_EQ(pixels->Pixel(x + 2, y), 0xFF000000u);

  // A marked area clips the drawing.
  [view setNeedsDisplayInRect:NSMakeRect(5, 5, 5, 5)];
  const_cast<MacWindowPixels*>(pixels)->Fill(0xFF000000u);
  MacWorld::DisplayWindow(window);
  EXPECT_EQ(pixels->Pixel(x, y), 0xFF000000u);

  // The backing store counts in pixels from 10.7 on.
  EXPECT_DOUBLE_EQ([view convertPointToBase:NSMakePoint(1, 2)].x, 22.0);
  EXPECT_DOUBLE_EQ([view convertPointToBase:NSMakePoint(1, 2)].y, 14.0);
  EXPECT_DOUBLE_EQ([view convertPointFromBase:NSMakePoint(22, 14)].y, 2.0);
  EXPECT_TRUE([[window screen] respondsToSelector:@selector(backingScaleFactor)]);
  MacWorld::SetSystemVersion(0x1068);
  EXPECT_DOUBLE_EQ([view convertPointToBase:NSMakePoint(1, 2)].x, 11.0);
  EXPECT_FALSE([[window screen] respondsToSelector:@selector(backingScaleFactor)]);
  [window release];
}

TEST_F(CocoaWorldTest, ContextMenusOfferTheirItemsAndTheChosenOneSendsItsAction) {
  Chooser* chooser = [[[Chooser alloc] init] autorelease];
  NSMenu* menu = [[[NSMenu alloc] initWithTitle:@""] autorelease];
  [menu setAutoenablesItems:NO];
  NSMenuItem* peak = [menu addItemWithTitle:@"Peak" action:@selector(choose:) keyEquivalent:@""];
  [peak setState:NSOnState];
  [menu addItem:[NSMenuItem separatorItem]];
  [[menu addItemWithTitle:@"Off" action:@selector(choose:) keyEquivalent:@""] setEnabled:NO];
  NSMenuItem* more = [menu addItemWithTitle:@"More" action:nullptr keyEquivalent:@""];
  NSMenu* submenu = [[[NSMenu alloc] initWithTitle:@""] autorelease];
  NSMenuItem* ebu = [submenu addItemWithTitle:@"EBU" action:@selector(choose:) keyEquivalent:@""];
  [ebu setIndentationLevel:1];
  [menu setSubmenu:submenu forItem:more];
  EXPECT_EQ([menu addItemWithTitle:nil action:nullptr keyEquivalent:@""], nil);
  EXPECT_EQ([menu numberOfItems], 4);
  EXPECT_EQ([menu indexOfItem:more], 3);
  EXPECT_EQ([submenu supermenu], menu);
  EXPECT_EQ([ebu menu], submenu);

  // Without a target the action goes up the chain from the view.
  ChoosingView* chain = [[[ChoosingView alloc] initWithFrame:NSMakeRect(0, 0, 10, 10)] autorelease];
  NSView* view = [[[NSView alloc] initWithFrame:NSMakeRect(0, 0, 1, 1)] autorelease];
  [chain addSubview:view];
  NSEvent* event = [NSEvent otherEventWithType:NSApplicationDefined
                                      location:NSMakePoint(3, 4)
                                 modifierFlags:15
                                     timestamp:0
                                  windowNumber:7
                                       context:nil
                                       subtype:0
                                         data1:0
                                         data2:0];
  MacWorld::ScriptContextMenuChoice({"Peak"});
  [NSMenu popUpContextMenu:menu withEvent:event forView:view];
  EXPECT_EQ(chain->mChosen, peak);
  // An item's own target takes it first.
  [ebu setTarget:chooser];
  MacWorld::ScriptContextMenuChoice({"More", "EBU"});
  [NSMenu popUpContextMenu:menu withEvent:event forView:view];
  EXPECT_EQ(chooser->mChosen, ebu);
  EXPECT_EQ(chain->mChosen, peak);

  chooser->mChosen = nil;
  MacWorld::ScriptContextMenuChoice({"Off"});
  MacWorld::ScriptContextMenuChoice({"More"});
  [NSMenu popUpContextMenu:menu withEvent:event forView:view];
  [NSMenu popUpContextMenu:menu withEvent:event forView:view];
  [NSMenu popUpContextMenu:menu withEvent:event forView:view];  // unscripted: dismissed
  EXPECT_EQ(chooser->mChosen, nil);
  EXPECT_EQ(MacWorld::ContextMenuScriptErrors(),
            (std::vector<std::string>{"\"Off\" is disabled", "\"More\" opens a submenu"}));

  ASSERT_EQ(MacWorld::ContextMenusShown().size(), 5u);
  const MacContextMenuShown& shown = MacWorld::ContextMenusShown()[0];
  EXPECT_FALSE(shown.fAutoenablesItems);
  EXPECT_EQ(shown.fEventType, static_cast<NSEventType>(NSApplicationDefined));
  EXPECT_DOUBLE_EQ(shown.fLocation.y, 4.0);
  EXPECT_EQ(shown.fModifierFlags, 15u);
  EXPECT_EQ(shown.fWindowNumber, 7);
  EXPECT_EQ(shown.fView, view);
  ASSERT_EQ(shown.fItems.size(), 4u);
  EXPECT_EQ(shown.fItems[0].fTitle, "Peak");
  EXPECT_EQ(shown.fItems[0].fState, NSOnState);
  EXPECT_TRUE(shown.fItems[1].fSeparator);
  EXPECT_FALSE(shown.fItems[2].fEnabled);
  EXPECT_FALSE(shown.fItems[3].fHasAction);
  ASSERT_EQ(shown.fItems[3].fSubmenu.size(), 1u);
  EXPECT_EQ(shown.fItems[3].fSubmenu[0].fIndentation, 1);
}

TEST_F(CocoaWorldTest, TextFieldsEditThroughTheirFormatterAndTellTheirDelegate) {
  NSWindow* window = NewWindow(NSMakeRect(0, 0, 200, 100));
  NSTextField* field = [[[NSTextField alloc] initWithFrame:NSMakeRect(10, 10, 80, 20)] autorelease];
  [[window contentView] addSubview:field];
  EditLog* delegate = [[[EditLog alloc] init] autorelease];
  [field setDelegate:delegate];
  [field setFormatter:[[[NoLetterX alloc] init] autorelease]];
  [field setStringValue:@"6.0"];
  EXPECT_EQ(Text([field stringValue]), "6.0") << "the base formatter makes no object: the text stays";
  [window makeKeyAndOrderFront:nil];
  ASSERT_TRUE([window makeFirstResponder:field]);
  EXPECT_TRUE([field isEditing]);

  MacWorld::TypeKeys("12x3");  // the whole text is selected when the field takes the focus
  EXPECT_EQ(Text([field stringValue]), "123");
  EXPECT_EQ(MacWorld::EditsRefused(), 1);
  MacWorld::TypeKeys("\x7f\x7f"
                     "4\r");
  EXPECT_EQ(gLog, std::vector<std::string>{"ended 14"});
  EXPECT_FALSE([field isEditing]);

  // Losing the focus ends editing too.
  gLog.clear();
  MacWorld::TypeKeys("5");
  [window makeFirstResponder:nil];
  EXPECT_EQ(gLog, std::vector<std::string>{"ended 145"});
  [field setDelegate:nil];
  [window release];
}

TEST_F(CocoaWorldTest, FontsColoursAndTooltips) {
  EXPECT_EQ([NSFont fontWithName:nil size:10], nil);
  EXPECT_EQ([NSFont fontWithName:@"Verdana" size:0], nil);
  NSFont* font = [NSFont fontWithName:@"Verdana" size:10];
  EXPECT_EQ(Text([font fontName]), "Verdana");
  EXPECT_DOUBLE_EQ([font pointSize], 10.0);
  NSColor* colour = [NSColor colorWithCalibratedRed:1.5 green:0.5 blue:-1 alpha:1];
  EXPECT_DOUBLE_EQ([colour redComponent], 1.0);
  EXPECT_DOUBLE_EQ([colour greenComponent], 0.5);
  EXPECT_DOUBLE_EQ([colour blueComponent], 0.0);

  NSView* view = [[[NSView alloc] initWithFrame:NSMakeRect(0, 0, 100, 100)] autorelease];
  TipOwner* owner = [[[TipOwner alloc] init] autorelease];
  static const char* kGain = "Gain";
  static const char* kMode = "Mode";
  [view addToolTipRect:NSMakeRect(0, 0, 50, 50) owner:owner userData:const_cast<char*>(kGain)];
  [view addToolTipRect:NSMakeRect(40, 40, 50, 50) owner:owner userData:const_cast<char*>(kMode)];
  std::string text;
  EXPECT_TRUE(MacWorld::ToolTipAt(view, NSMakePoint(10, 10), &text));
  EXPECT_EQ(text, "Gain 1");
  EXPECT_TRUE(MacWorld::ToolTipAt(view, NSMakePoint(45, 45), &text));
  EXPECT_EQ(text, "Mode 2") << "the last registered rectangle wins";
  EXPECT_FALSE(MacWorld::ToolTipAt(view, NSMakePoint(95, 5), &text));
}
