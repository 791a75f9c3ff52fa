// The AppKit side of the window world.
#include "CocoaWorld.h"

#include <deque>
#include <map>
#include <utility>

#include "CocoaInternal.h"

namespace {

struct CocoaWorldState {
  double fBackingScale = 1.0;
  int fEditsRefused = 0;
  std::deque<std::vector<std::string>> fMenuChoices;
  std::vector<MacContextMenuShown> fMenusShown;
  std::vector<std::string> fMenuErrors;
};

CocoaWorldState& State() {
  static CocoaWorldState* state = new CocoaWorldState();  // lives to the end of the process
  return *state;
}

// Outside the resettable state: objects outlive resets.
int gLiveViews = 0;
NSInteger gLastWindowNumber = 0;

std::map<NSInteger, NSWindow*>& Windows() {
  static std::map<NSInteger, NSWindow*>* windows = new std::map<NSInteger, NSWindow*>();
  return *windows;
}

NSString* String(const std::string& text) { return [NSString stringWithUTF8String:text.c_str()]; }

}  // namespace

namespace MacWorld {

void SetBackingScaleFactor(double scale) { State().fBackingScale = scale > 0.0 ? scale : 1.0; }

void FireRunLoopTimers(int rounds) {
  for (int i = 0; i < rounds; ++i) [[NSRunLoop currentRunLoop] fireTimersOnce];
}

std::vector<MacRunLoopTimer> RunLoopTimers() {
  std::vector<std::pair<NSTimer*, std::string>> timers;
  [[NSRunLoop currentRunLoop] copyTimersInto:&timers];
  std::vector<MacRunLoopTimer> list;
  for (const auto& t : timers) {
    list.push_back({t.first, [t.first target], [t.first interval], [t.first repeats] != NO, t.second});
  }
  return list;
}

NSEvent* MouseEvent(NSEventType type, NSWindow* window, NSPoint location, NSUInteger modifierFlags,
                    NSInteger clickCount, const void* carbonEvent) {
  NSEvent* event = [NSEvent mouseEventWithType:type
                                      location:location
                                 modifierFlags:modifierFlags
                                     timestamp:0.0
                                  windowNumber:[window windowNumber]
                                       context:nil
                                   eventNumber:0
                                    clickCount:clickCount
                                      pressure:1.0f];
  [event setEventRef:carbonEvent];
  return event;
}

NSEvent* ScrollEvent(NSWindow* window, NSPoint location, CGFloat deltaX, CGFloat deltaY, NSUInteger modifierFlags) {
  NSEvent* event = MouseEvent(NSScrollWheel, window, location, modifierFlags, 0);
  [event setDeltaX:deltaX deltaY:deltaY];
  return event;
}

NSEvent* KeyEvent(NSWindow* window, unsigned short keyCode, const std::string& characters, NSUInteger modifierFlags) {
  return KeyEvent(window, keyCode, characters, characters, modifierFlags);
}

NSEvent* KeyEvent(NSWindow* window, unsigned short keyCode, const std::string& characters,
                  const std::string& charactersIgnoringModifiers, NSUInteger modifierFlags) {
  return [NSEvent keyEventWithType:NSKeyDown
                          location:NSMakePoint(0.0, 0.0)
                     modifierFlags:modifierFlags
                         timestamp:0.0
                      windowNumber:[window windowNumber]
                           context:nil
                        characters:String(characters)
       charactersIgnoringModifiers:String(charactersIgnoringModifiers)
                         isARepeat:NO
                           keyCode:keyCode];
}

void SendEvent(NSEvent* event) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  [[NSApplication sharedApplication] sendEvent:event];
  [pool release];
}

std::vector<NSEvent*> PostedEvents() {
  std::vector<NSEvent*> events;
  NSArray* queue = [[NSApplication sharedApplication] postedEvents];
  for (NSUInteger i = 0; i < [queue count]; ++i) events.push_back([queue objectAtIndex:i]);
  return events;
}

int DeliverPostedEvents(int limit) {
  int delivered = 0;
  while (delivered < limit) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSEvent* event = [[NSApplication sharedApplication] takePostedEvent];
    if (event) {
      [NSApp sendEvent:event];
      ++delivered;
    }
    [pool release];
    if (!event) break;
  }
  return delivered;
}

void TypeKeys(const std::string& text) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSWindow* window = [[NSApplication sharedApplication] keyWindow];
  for (char c : text) {
    const unsigned short code = c == '\r' ? 36 : c == '\x7f' ? 51 : c == '\t' ? 48 : 0;
    SendEvent(KeyEvent(window, code, std::string(1, c)));
  }
  [pool release];
}

int EditsRefused() { return State().fEditsRefused; }

void ScriptContextMenuChoice(std::vector<std::string> path) { State().fMenuChoices.push_back(std::move(path)); }
const std::vector<MacContextMenuShown>& ContextMenusShown() { return State().fMenusShown; }
const std::vector<std::string>& ContextMenuScriptErrors() { return State().fMenuErrors; }

bool DisplayWindow(NSWindow* window) {
  if (!window) return false;
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  const bool drew = [[window contentView] displayMarkedInto:[window backingStore]];
  [pool release];
  return drew;
}

const MacWindowPixels* BackingStore(NSWindow* window) { return window ? [window backingStore] : nullptr; }

NSRect NeedsDisplayRect(NSView* view) { return [view needsDisplayRect]; }

bool ToolTipAt(NSView* view, NSPoint point, std::string* text) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  std::string answer;
  const bool found = [view toolTipAt:point text:&answer];
  if (text) *text = answer;
  [pool release];
  return found;
}

int LiveViews() { return gLiveViews; }

}  // namespace MacWorld

namespace MacWorldInternal {

void ResetCocoa() {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  [[NSRunLoop currentRunLoop] invalidateAllTimers];
  NSApplication* app = [NSApplication sharedApplication];
  [app dropPostedEvents];
  [app setKeyWindow:nil];
  [app setMainWindow:nil];
  [NSGraphicsContext setCurrentContext:nil];
  [pool release];
  State() = CocoaWorldState();
}

double BackingScaleFactor() { return State().fBackingScale; }
void NoteEditRefused() { ++State().fEditsRefused; }
void NoteViewMade() { ++gLiveViews; }
void NoteViewFreed() { --gLiveViews; }

NSInteger NoteWindowMade(NSWindow* window) {
  Windows()[++gLastWindowNumber] = window;
  return gLastWindowNumber;
}

void NoteWindowFreed(NSWindow* window) { Windows().erase([window windowNumber]); }

NSWindow* WindowWithNumber(NSInteger number) {
  auto it = Windows().find(number);
  return it == Windows().end() ? nil : it->second;
}

std::vector<std::string> ContextMenuAnswer(const MacContextMenuShown& shown) {
  CocoaWorldState& s = State();
  s.fMenusShown.push_back(shown);
  if (s.fMenuChoices.empty()) return {};
  std::vector<std::string> path = std::move(s.fMenuChoices.front());
  s.fMenuChoices.pop_front();
  return path;
}

void NoteContextMenuScriptError(const std::string& error) { State().fMenuErrors.push_back(error); }

}  // namespace MacWorldInternal
