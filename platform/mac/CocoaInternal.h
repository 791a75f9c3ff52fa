#pragma once
// What the Foundation and AppKit stand-ins show each other and the window world, behind their
// public headers. Objective-C++ only.
#include <string>
#include <utility>
#include <vector>

#include "AppKit/AppKit.h"
#include "CocoaWorld.h"

@interface NSTimer (World)
- (id)target;
- (BOOL)repeats;
- (NSTimeInterval)interval;
@end

@interface NSRunLoop (World)
- (void)removeTimer:(NSTimer*)timer;
- (void)copyTimersInto:(std::vector<std::pair<NSTimer*, std::string>>*)timers;
// Returns how many fired.
- (int)fireTimersOnce;
// Only those added for the common modes, as a modal session or menu tracking runs them.
- (int)fireTimersOnceInCommonModesOnly:(BOOL)commonOnly;
- (void)invalidateAllTimers;
@end

@interface NSView (World)
- (void)setWindow:(NSWindow*)window;
// Draws what is marked, this view first, then its subviews; YES when anything was.
- (BOOL)displayMarkedInto:(MacWindowPixels*)pixels;
- (NSRect)needsDisplayRect;
// The view's origin in its window's base coordinates (points).
- (NSPoint)originInWindow;
- (BOOL)toolTipAt:(NSPoint)point text:(std::string*)text;
@end

@interface NSWindow (World)
- (MacWindowPixels*)backingStore;
// The view (or one of its ancestors) has left the window.
- (void)viewLeft:(NSView*)view;
@end

@interface NSApplication (World)
- (void)setKeyWindow:(NSWindow*)window;
- (void)setMainWindow:(NSWindow*)window;
// A window that goes is forgotten as key or main window.
- (void)forgetWindow:(NSWindow*)window;
- (NSArray*)postedEvents;
// The first posted event (autoreleased), removed from the queue; nil when there is none.
- (NSEvent*)takePostedEvent;
- (void)dropPostedEvents;
@end

@interface NSEvent (World)
- (void)setDeltaX:(CGFloat)deltaX deltaY:(CGFloat)deltaY;
- (void)setEventRef:(const void*)eventRef;
@end

namespace MacWorldInternal {
// Empties the AppKit side of the world.
void ResetCocoa();
double BackingScaleFactor();
void NoteEditRefused();
void NoteViewMade();
void NoteViewFreed();
// Windows by number, as they are made and go.
NSInteger NoteWindowMade(NSWindow* window);
void NoteWindowFreed(NSWindow* window);
NSWindow* WindowWithNumber(NSInteger number);
// The script's next path for a menu shown; empty when nothing is chosen.
std::vector<std::string> ContextMenuAnswer(const MacContextMenuShown& shown);
void NoteContextMenuScriptError(const std::string& error);
}  // namespace MacWorldInternal
