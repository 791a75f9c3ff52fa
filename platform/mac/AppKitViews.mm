// Responders, views and windows over the window world.
#include <algorithm>
#include <string>
#include <vector>

#include "AppKit/AppKit.h"
#include "Carbon/Carbon.h"
#include "CocoaInternal.h"
#include "GeometryInternal.h"
#include "MacWorld.h"

namespace {

struct ToolTip {
  NSRect fRect;
  id fOwner;  // not retained
  void* fData;
  NSToolTipTag fTag;
};

std::vector<ToolTip>& ToolTips(void* tips) { return *static_cast<std::vector<ToolTip>*>(tips); }

using MacGeometry::Contains;
using MacGeometry::Intersection;
using MacGeometry::IsEmpty;
using MacGeometry::Union;

// As the system hits a view that is not flipped: its top edge counts, its bottom edge not.
bool Hits(NSRect r, NSPoint p) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y > r.origin.y && p.y <= r.origin.y + r.size.height;
}

// A Carbon window's whole frame on the screen, origin at the bottom left of the main display.
bool CarbonWindowFrame(void* windowRef, CGRect* frame) {
  Rect bounds;
  if (!windowRef || GetWindowBounds(static_cast<WindowRef>(windowRef), kWindowStructureRgn, &bounds) != noErr) {
    return false;
  }
  const double displayHeight = static_cast<double>(CGDisplayPixelsHigh(CGMainDisplayID()));
  *frame =
      CGRectMake(bounds.left, displayHeight - bounds.bottom, bounds.right - bounds.left, bounds.bottom - bounds.top);
  return true;
}

// Window points to the backing store: the screen's factor from 10.7 on.
double BaseScale() {
  return MacWorldInternal::SystemVersion() >= 0x1070 ? MacWorldInternal::BackingScaleFactor() : 1.0;
}

}  // namespace

@implementation NSResponder

- (NSResponder*)nextResponder {
  return nil;
}

- (BOOL)acceptsFirstResponder {
  return NO;
}

- (BOOL)becomeFirstResponder {
  return YES;
}

- (BOOL)resignFirstResponder {
  return YES;
}

- (void)mouseDown:(NSEvent*)event {
  [[self nextResponder] mouseDown:event];
}

- (void)mouseUp:(NSEvent*)event {
  [[self nextResponder] mouseUp:event];
}

- (void)mouseDragged:(NSEvent*)event {
  [[self nextResponder] mouseDragged:event];
}

- (void)rightMouseDown:(NSEvent*)event {
  [[self nextResponder] rightMouseDown:event];
}

- (void)rightMouseUp:(NSEvent*)event {
  [[self nextResponder] rightMouseUp:event];
}

- (void)rightMouseDragged:(NSEvent*)event {
  [[self nextResponder] rightMouseDragged:event];
}

- (void)mouseMoved:(NSEvent*)event {
  [[self nextResponder] mouseMoved:event];
}

- (void)scrollWheel:(NSEvent*)event {
  [[self nextResponder] scrollWheel:event];
}

- (void)keyDown:(NSEvent*)event {
  [[self nextResponder] keyDown:event];
}

@end

@implementation NSView

- (id)init {
  return [self initWithFrame:NSMakeRect(0.0, 0.0, 0.0, 0.0)];
}

- (id)initWithFrame:(NSRect)frame {
  self = [super init];
  mFrame = frame;
  mSubviews = [[NSMutableArray alloc] init];
  mToolTips = new std::vector<ToolTip>();
  MacWorldInternal::NoteViewMade();
  return self;
}

- (void)dealloc {
  for (NSUInteger i = 0; i < [mSubviews count]; ++i) {
    NSView* view = [mSubviews objectAtIndex:i];
    view->mSuperview = nil;
    [view setWindow:nil];
  }
  [mSubviews release];
  delete &ToolTips(mToolTips);
  MacWorldInternal::NoteViewFreed();
  [super dealloc];
}

- (NSResponder*)nextResponder {
  if (mSuperview) return mSuperview;
  return mWindow && [mWindow contentView] == self ? mWindow : nil;
}

- (NSRect)frame {
  return mFrame;
}

- (NSRect)bounds {
  return NSMakeRect(0.0, 0.0, mFrame.size.width, mFrame.size.height);
}

- (void)setFrame:(NSRect)frame {
  mFrame = frame;
}

- (void)setFrameSize:(NSSize)size {
  mFrame.size = size;
}

- (void)setFrameOrigin:(NSPoint)origin {
  mFrame.origin = origin;
}

- (NSView*)superview {
  return mSuperview;
}

- (NSArray*)subviews {
  return mSubviews;
}

- (NSWindow*)window {
  return mWindow;
}

// The window of this view and its subviews; those whose window changed are collected.
- (void)assignWindow:(NSWindow*)window moved:(NSMutableArray*)moved {
  if (mWindow != window) {
    [mWindow viewLeft:self];
    mWindow = window;
    [moved addObject:self];
  }
  for (NSUInteger i = 0; i < [mSubviews count]; ++i) [[mSubviews objectAtIndex:i] assignWindow:window moved:moved];
}

- (void)setWindow:(NSWindow*)window {
  NSMutableArray* moved = [[NSMutableArray alloc] init];
  [self assignWindow:window moved:moved];
  for (NSUInteger i = 0; i < [moved count]; ++i) [[moved objectAtIndex:i] viewDidMoveToWindow];
  [moved release];
}

- (void)addSubview:(NSView*)view {
  if (!view || view == self) return;
  [view retain];
  // A view that has a superview leaves it first.
  if (view->mSuperview) [view removeFromSuperview];
  [mSubviews addObject:view];
  view->mSuperview = self;
  [view setWindow:mWindow];
  [view release];
}

- (void)removeFromSuperview {
  NSView* parent = mSuperview;
  if (!parent) return;
  [self retain];
  mSuperview = nil;
  [self setWindow:nil];
  [parent->mSubviews removeObject:self];
  [self release];  // may free this view
}

- (void)viewDidMoveToWindow {
}

- (BOOL)isOpaque {
  return NO;
}

- (BOOL)acceptsFirstMouse:(NSEvent*)event {
  (void)event;
  return NO;
}

- (void)drawRect:(NSRect)rect {
  (void)rect;
}

- (void)setNeedsDisplay:(BOOL)flag {
  mNeedsDisplay = flag ? [self bounds] : NSMakeRect(0.0, 0.0, 0.0, 0.0);
}

- (void)setNeedsDisplayInRect:(NSRect)rect {
  mNeedsDisplay = Union(mNeedsDisplay, Intersection(rect, [self bounds]));
}

- (BOOL)needsDisplay {
  return !IsEmpty(mNeedsDisplay);
}

- (NSRect)needsDisplayRect {
  return mNeedsDisplay;
}

- (NSView*)hitTest:(NSPoint)point {
  if (!Hits(mFrame, point)) return nil;
  const NSPoint inside = NSMakePoint(point.x - mFrame.origin.x, point.y - mFrame.origin.y);
  for (NSUInteger i = [mSubviews count]; i > 0; --i) {
    if (NSView* hit = [[mSubviews objectAtIndex:i - 1] hitTest:inside]) return hit;
  }
  return self;
}

- (NSPoint)originInWindow {
  NSPoint origin = mFrame.origin;
  for (NSView* v = mSuperview; v; v = v->mSuperview) {
    origin.x += v->mFrame.origin.x;
    origin.y += v->mFrame.origin.y;
  }
  return origin;
}

- (NSPoint)convertPoint:(NSPoint)point fromView:(NSView*)view {
  if (view) point = [view convertPoint:point toView:nil];
  const NSPoint origin = [self originInWindow];
  return NSMakePoint(point.x - origin.x, point.y - origin.y);
}

- (NSPoint)convertPoint:(NSPoint)point toView:(NSView*)view {
  const NSPoint origin = [self originInWindow];
  const NSPoint inWindow = NSMakePoint(point.x + origin.x, point.y + origin.y);
  return view ? [view convertPoint:inWindow fromView:nil] : inWindow;
}

- (NSPoint)convertPointToBase:(NSPoint)point {
  const NSPoint inWindow = [self convertPoint:point toView:nil];
  const double scale = BaseScale();
  return NSMakePoint(inWindow.x * scale, inWindow.y * scale);
}

- (NSPoint)convertPointFromBase:(NSPoint)point {
  const double scale = BaseScale();
  return [self convertPoint:NSMakePoint(point.x / scale, point.y / scale) fromView:nil];
}

- (NSToolTipTag)addToolTipRect:(NSRect)rect owner:(id)owner userData:(void*)data {
  std::vector<ToolTip>& tips = ToolTips(mToolTips);
  const NSToolTipTag tag = tips.empty() ? 1 : tips.back().fTag + 1;
  tips.push_back({rect, owner, data, tag});
  return tag;
}

- (void)removeAllToolTips {
  ToolTips(mToolTips).clear();
}

- (NSUInteger)toolTipCount {
  return ToolTips(mToolTips).size();
}

- (BOOL)toolTipAt:(NSPoint)point text:(std::string*)text {
  const std::vector<ToolTip>& tips = ToolTips(mToolTips);
  for (auto it = tips.rbegin(); it != tips.rend(); ++it) {
    if (!Contains(it->fRect, point)) continue;
    SEL ask = @selector(view:stringForToolTip:point:userData:);
    NSString* answer = [it->fOwner respondsToSelector:ask]
                           ? [it->fOwner view:self stringForToolTip:it->fTag point:point userData:it->fData]
                           : nil;
    const char* bytes = [answer UTF8String];
    *text = bytes ? bytes : "";
    return YES;
  }
  return NO;
}

- (BOOL)displayMarkedInto:(MacWindowPixels*)pixels {
  BOOL drew = NO;
  [self retain];
  const NSRect marked = mNeedsDisplay;
  if (!IsEmpty(marked)) {
    // Cleared first: drawing may mark the view again for the next display.
    mNeedsDisplay = NSMakeRect(0.0, 0.0, 0.0, 0.0);
    const NSPoint origin = [self originInWindow];
    const CGRect region =
        CGRectMake(marked.origin.x + origin.x, marked.origin.y + origin.y, marked.size.width, marked.size.height);
    CGContextRef port = pixels->CreateContext(false, region);
    CGContextTranslateCTM(port, origin.x, origin.y);
    NSGraphicsContext* previous = [[NSGraphicsContext currentContext] retain];
    [NSGraphicsContext setCurrentContext:[NSGraphicsContext graphicsContextWithGraphicsPort:port flipped:NO]];
    [self drawRect:marked];
    [NSGraphicsContext setCurrentContext:previous];
    [previous release];
    CGContextRelease(port);
    drew = YES;
  }
  // Drawing may have taken views out of the window.
  NSArray* subviews = [[NSArray alloc] initWithArray:mSubviews];
  for (NSUInteger i = 0; i < [subviews count] && mWindow; ++i) {
    NSView* view = [subviews objectAtIndex:i];
    if (view->mSuperview == self && [view displayMarkedInto:pixels]) drew = YES;
  }
  [subviews release];
  [self release];
  return drew;
}

@end

@implementation NSWindow

- (id)initWithWindowRef:(void*)windowRef {
  CGRect frame;
  if (!MacWorldInternal::HostWindowFrame(windowRef, &frame) && !CarbonWindowFrame(windowRef, &frame)) {
    [self release];
    return nil;
  }
  self = [self initWithContentRect:frame styleMask:NSBorderlessWindowMask backing:NSBackingStoreBuffered defer:NO];
  mWindowRef = windowRef;
  mVisible = YES;  // the host's window is on the screen already
  return self;
}

- (id)initWithContentRect:(NSRect)contentRect
                styleMask:(NSUInteger)style
                  backing:(NSBackingStoreType)backing
                    defer:(BOOL)defer {
  (void)backing;
  (void)defer;
  self = [super init];
  mFrame = contentRect;
  mStyleMask = style;
  mFirstResponder = self;
  mWindowNumber = MacWorldInternal::NoteWindowMade(self);
  mContentView = [[NSView alloc] initWithFrame:NSMakeRect(0.0, 0.0, contentRect.size.width, contentRect.size.height)];
  [mContentView setWindow:self];
  mChildWindows = [[NSMutableArray alloc] init];
  mReleasedWhenClosed = YES;
  mHasShadow = YES;
  return self;
}

- (void)dealloc {
  [NSApp forgetWindow:self];
  MacWorldInternal::NoteWindowFreed(self);
  for (NSUInteger i = 0; i < [mChildWindows count]; ++i) {
    static_cast<NSWindow*>([mChildWindows objectAtIndex:i])->mParentWindow = nil;
  }
  if (mParentWindow) [mParentWindow->mChildWindows removeObject:self];
  [mChildWindows release];
  [mContentView setWindow:nil];
  [mContentView release];
  delete static_cast<MacWindowPixels*>(mPixels);
  [super dealloc];
}

- (NSRect)frame {
  return mFrame;
}

- (NSView*)contentView {
  return mContentView;
}

- (void*)windowRef {
  return mWindowRef;
}

- (NSInteger)windowNumber {
  return mWindowNumber;
}

- (NSScreen*)screen {
  return [NSScreen mainScreen];
}

- (void)setCanHide:(BOOL)flag {
  mCanHide = flag;
}

- (void)setReleasedWhenClosed:(BOOL)flag {
  mReleasedWhenClosed = flag;
}

- (void)setOpaque:(BOOL)flag {
  mOpaque = flag;
}

- (void)setHasShadow:(BOOL)flag {
  mHasShadow = flag;
}

- (BOOL)canHide {
  return mCanHide;
}

- (BOOL)isReleasedWhenClosed {
  return mReleasedWhenClosed;
}

- (BOOL)isOpaque {
  return mOpaque;
}

- (BOOL)hasShadow {
  return mHasShadow;
}

- (BOOL)isVisible {
  return mVisible;
}

- (int)displayCount {
  return mDisplays;
}

- (void)addChildWindow:(NSWindow*)child ordered:(NSWindowOrderingMode)place {
  (void)place;
  if (!child || child == self || [mChildWindows containsObject:child]) return;
  if (child->mParentWindow) [child->mParentWindow removeChildWindow:child];
  [mChildWindows addObject:child];
  child->mParentWindow = self;
}

- (void)removeChildWindow:(NSWindow*)child {
  if (!child || child->mParentWindow != self) return;
  child->mParentWindow = nil;
  [mChildWindows removeObject:child];
}

- (NSArray*)childWindows {
  return mChildWindows;
}

- (NSWindow*)parentWindow {
  return mParentWindow;
}

- (void)orderFront:(id)sender {
  (void)sender;
  mVisible = YES;
}

- (void)orderOut:(id)sender {
  (void)sender;
  mVisible = NO;
}

- (void)display {
  ++mDisplays;
}

- (void)close {
  mVisible = NO;
  [NSApp forgetWindow:self];
  if (mReleasedWhenClosed) [self release];
}

- (BOOL)canBecomeKeyWindow {
  return (mStyleMask & NSTitledWindowMask) || mWindowRef;
}

- (BOOL)canBecomeMainWindow {
  return [self canBecomeKeyWindow];
}

- (void)makeKeyWindow {
  if ([self canBecomeKeyWindow]) [[NSApplication sharedApplication] setKeyWindow:self];
}

- (void)makeMainWindow {
  if ([self canBecomeMainWindow]) [[NSApplication sharedApplication] setMainWindow:self];
}

- (void)makeKeyAndOrderFront:(id)sender {
  [self orderFront:sender];
  [self makeKeyWindow];
}

- (BOOL)isKeyWindow {
  return [NSApp keyWindow] == self;
}

- (BOOL)isMainWindow {
  return [NSApp mainWindow] == self;
}

- (BOOL)makeFirstResponder:(NSResponder*)responder {
  if (!responder) responder = self;
  if (responder == mFirstResponder) return YES;
  NSResponder* current = mFirstResponder;
  if (current != self && ![current resignFirstResponder]) return NO;
  // Resigning may have moved the focus already (an editor ending its input).
  if (mFirstResponder == responder) return YES;
  if (responder != self && (![responder acceptsFirstResponder] || ![responder becomeFirstResponder])) {
    mFirstResponder = self;
    return NO;
  }
  mFirstResponder = responder;
  return YES;
}

- (NSResponder*)firstResponder {
  return mFirstResponder;
}

- (void)setAcceptsMouseMovedEvents:(BOOL)flag {
  mAcceptsMouseMovedEvents = flag;
}

- (BOOL)acceptsMouseMovedEvents {
  return mAcceptsMouseMovedEvents;
}

- (void)sendEvent:(NSEvent*)event {
  const NSPoint location = [event locationInWindow];
  [self retain];
  switch ([event type]) {
    case NSLeftMouseDown:
    case NSRightMouseDown: {
      NSView* hit = [mContentView hitTest:location];
      if (!hit) break;
      const BOOL wasKey = [self isKeyWindow];
      if (!wasKey) [self makeKeyWindow];
      if (!wasKey && [self canBecomeKeyWindow] && ![hit acceptsFirstMouse:event]) break;
      mMouseDownView = hit;
      if ([event type] == NSLeftMouseDown) {
        if ([hit acceptsFirstResponder]) [self makeFirstResponder:hit];
        // Taking the focus may have taken the view out of the window.
        if ([hit window] == self) [hit mouseDown:event];
      } else {
        [hit rightMouseDown:event];
      }
      break;
    }
    case NSLeftMouseUp:
    case NSRightMouseUp:
    case NSLeftMouseDragged:
    case NSRightMouseDragged: {
      NSView* target = mMouseDownView ? mMouseDownView : [mContentView hitTest:location];
      if ([event type] == NSLeftMouseUp || [event type] == NSRightMouseUp) mMouseDownView = nil;
      if (!target) break;
      switch ([event type]) {
        case NSLeftMouseUp:
          [target mouseUp:event];
          break;
        case NSRightMouseUp:
          [target rightMouseUp:event];
          break;
        case NSLeftMouseDragged:
          [target mouseDragged:event];
          break;
        default:
          [target rightMouseDragged:event];
          break;
      }
      break;
    }
    case NSMouseMoved:
      if (mAcceptsMouseMovedEvents && mFirstResponder != self) [mFirstResponder mouseMoved:event];
      break;
    case NSScrollWheel:
      [[mContentView hitTest:location] scrollWheel:event];
      break;
    case NSKeyDown:
      if (mFirstResponder != self) [mFirstResponder keyDown:event];
      break;
    default:
      break;
  }
  [self release];
}

- (void)viewLeft:(NSView*)view {
  // A responder that leaves the window stops being its first responder, and gets no more of a
  // press it had.
  if (mFirstResponder == view) [self makeFirstResponder:nil];
  if (mMouseDownView == view) mMouseDownView = nil;
}

- (MacWindowPixels*)backingStore {
  const double scale = MacWorldInternal::BackingScaleFactor();
  MacWindowPixels* pixels = static_cast<MacWindowPixels*>(mPixels);
  const int w = static_cast<int>(mFrame.size.width);
  const int h = static_cast<int>(mFrame.size.height);
  if (!pixels || pixels->WidthPoints() != w || pixels->HeightPoints() != h || pixels->DeviceScale() != scale) {
    delete pixels;
    pixels = new MacWindowPixels(w, h, scale);
    mPixels = pixels;
  }
  return pixels;
}

@end
