#pragma once
// The AppKit side of the window world (MacWorld.h): what tests do in place of the user and the
// system's event loop (build events and deliver them, deliver what the application posted,
// type into the key window, turn the run loop's timers, display windows, choose in context
// menus, hover for tooltips, set the screen's backing scale) and what they read back (timers,
// posted events, menus shown, refused edits, backing stores, live views). MacWorld::Reset
// empties it too. Objective-C++ only.
#include <string>
#include <vector>

#include "AppKit/AppKit.h"
#include "MacWorld.h"

// A timer on the run loop.
struct MacRunLoopTimer {
  NSTimer* fTimer;
  id fTarget;
  double fInterval;
  bool fRepeats;
  std::string fMode;
};

// A menu item as a context menu offered it, with its submenu.
struct MacMenuItemOffered {
  std::string fTitle;
  bool fSeparator;
  bool fEnabled;
  int fState;
  int fIndentation;
  bool fHasAction;
  std::vector<MacMenuItemOffered> fSubmenu;
};

// A context menu: what it offered, the event it was shown for and the view it was given.
struct MacContextMenuShown {
  std::vector<MacMenuItemOffered> fItems;
  bool fAutoenablesItems;
  NSEventType fEventType;
  NSPoint fLocation;
  NSUInteger fModifierFlags;
  double fTimestamp;
  NSInteger fWindowNumber;
  bool fEventHasContext;
  short fSubtype;
  NSInteger fData1;
  NSInteger fData2;
  NSView* fView;  // only to compare: it may be gone
};

namespace MacWorld {

// The screen's backing scale factor (1.0 after a reset); windows made afterwards, and
// backing stores made anew, take it.
void SetBackingScaleFactor(double scale);

// The calling thread's run loop: every valid timer on it fires once per round, in the order
// they were added; a timer invalidated by an earlier call fires no more. Each call runs in a
// pool of its own.
void FireRunLoopTimers(int rounds = 1);
std::vector<MacRunLoopTimer> RunLoopTimers();

// Events, autoreleased, at a location in the window's base coordinates. Key events carry the
// same characters with and without modifiers unless both are given.
NSEvent* MouseEvent(NSEventType type, NSWindow* window, NSPoint location, NSUInteger modifierFlags = 0,
                    NSInteger clickCount = 1, const void* carbonEvent = nullptr);
NSEvent* ScrollEvent(NSWindow* window, NSPoint location, CGFloat deltaX, CGFloat deltaY, NSUInteger modifierFlags = 0);
NSEvent* KeyEvent(NSWindow* window, unsigned short keyCode, const std::string& characters,
                  NSUInteger modifierFlags = 0);
NSEvent* KeyEvent(NSWindow* window, unsigned short keyCode, const std::string& characters,
                  const std::string& charactersIgnoringModifiers, NSUInteger modifierFlags = 0);

// Delivers the event as the application's event loop does (NSApp's sendEvent:), in a pool.
void SendEvent(NSEvent* event);
// The events the application posted, first to go first.
std::vector<NSEvent*> PostedEvents();
// Delivers posted events from the front until the queue is empty or limit were delivered;
// returns how many were.
int DeliverPostedEvents(int limit = 100);
// The user types into the key window: one key event per byte ("\r" Return, "\x7f" backspace).
void TypeKeys(const std::string& text);
// Edits a formatter refused since the reset.
int EditsRefused();

// Context menus answer with the item whose titles name the path from the menu down its
// submenus; without a queued path, or with an empty one, nothing is chosen. A path that names
// no item that can be chosen chooses nothing and is noted.
void ScriptContextMenuChoice(std::vector<std::string> path);
const std::vector<MacContextMenuShown>& ContextMenusShown();
const std::vector<std::string>& ContextMenuScriptErrors();

// A window's redraw: every view in it with an area marked for display is drawn (drawRect:
// with that area) with AppKit's current context over the window's backing store (user space
// the view's, origin at its bottom left, clipped to the area); then nothing is marked. Runs in
// a pool; false when nothing was marked.
bool DisplayWindow(NSWindow* window);
// The window's backing store (its content in points times the backing scale factor); null
// until the window has been displayed.
const MacWindowPixels* BackingStore(NSWindow* window);
// The area of the view marked for display (its coordinates); empty when none.
NSRect NeedsDisplayRect(NSView* view);

// The mouse rests at a point of the view (its coordinates): false when no tooltip rectangle
// holds it, else the owner of the last one registered there is asked for the text.
bool ToolTipAt(NSView* view, NSPoint point, std::string* text);

// Views made and not yet freed.
int LiveViews();

}  // namespace MacWorld
