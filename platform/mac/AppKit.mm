// AppKit over the window world.
#include "AppKit/AppKit.h"

#include <string>
#include <vector>

#include "MacWorld.h"

BOOL NSApplicationLoad(void) {
  MacWorldInternal::NoteApplicationLoad();
  return YES;
}

namespace {

std::string Text(NSString* s) {
  const char* text = [s UTF8String];
  return text ? text : "";
}

std::vector<std::string> Texts(NSArray* strings) {
  std::vector<std::string> texts;
  for (NSUInteger i = 0; i < [strings count]; ++i) texts.push_back(Text([strings objectAtIndex:i]));
  return texts;
}

}  // namespace

@implementation NSResponder
@end

@interface NSView (Window)
- (void)setWindow:(NSWindow*)window;
@end

@implementation NSView

- (id)init {
  return [self initWithFrame:NSMakeRect(0.0, 0.0, 0.0, 0.0)];
}

- (id)initWithFrame:(NSRect)frame {
  self = [super init];
  mFrame = frame;
  mSubviews = [[NSMutableArray alloc] init];
  mToolTips = new std::vector<NSRect>();
  return self;
}

- (void)dealloc {
  for (NSUInteger i = 0; i < [mSubviews count]; ++i) {
    NSView* view = [mSubviews objectAtIndex:i];
    view->mSuperview = nil;
    [view setWindow:nil];
  }
  [mSubviews release];
  delete static_cast<std::vector<NSRect>*>(mToolTips);
  [super dealloc];
}

- (NSRect)frame {
  return mFrame;
}

- (void)setFrameSize:(NSSize)size {
  mFrame.size = size;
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

- (void)setWindow:(NSWindow*)window {
  mWindow = window;
  for (NSUInteger i = 0; i < [mSubviews count]; ++i) [[mSubviews objectAtIndex:i] setWindow:window];
}

- (void)addSubview:(NSView*)view {
  if (!view || view == self) return;
  [view retain];
  [view removeFromSuperview];
  [mSubviews addObject:view];
  view->mSuperview = self;
  [view setWindow:mWindow];
  [view release];
}

- (void)removeFromSuperview {
  NSView* parent = mSuperview;
  if (!parent) return;
  mSuperview = nil;
  [self setWindow:nil];
  [parent->mSubviews removeObject:self];  // may free this view
}

- (NSToolTipTag)addToolTipRect:(NSRect)rect owner:(id)owner userData:(void*)data {
  (void)owner;
  (void)data;
  std::vector<NSRect>* tips = static_cast<std::vector<NSRect>*>(mToolTips);
  tips->push_back(rect);
  return static_cast<NSToolTipTag>(tips->size());
}

- (void)removeAllToolTips {
  static_cast<std::vector<NSRect>*>(mToolTips)->clear();
}

- (NSUInteger)toolTipCount {
  return static_cast<std::vector<NSRect>*>(mToolTips)->size();
}

@end

@implementation NSWindow

- (id)initWithWindowRef:(void*)windowRef {
  CGRect frame;
  if (!MacWorldInternal::HostWindowFrame(windowRef, &frame)) {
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
  mContentView = [[NSView alloc] initWithFrame:NSMakeRect(0.0, 0.0, contentRect.size.width, contentRect.size.height)];
  [mContentView setWindow:self];
  mChildWindows = [[NSMutableArray alloc] init];
  mReleasedWhenClosed = YES;
  mHasShadow = YES;
  return self;
}

- (void)dealloc {
  for (NSUInteger i = 0; i < [mChildWindows count]; ++i) {
    static_cast<NSWindow*>([mChildWindows objectAtIndex:i])->mParentWindow = nil;
  }
  if (mParentWindow) [mParentWindow->mChildWindows removeObject:self];
  [mChildWindows release];
  [mContentView setWindow:nil];
  [mContentView release];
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
  if (mReleasedWhenClosed) [self release];
}

@end

namespace {
NSGraphicsContext* gCurrentContext = nil;
}  // namespace

@implementation NSGraphicsContext

+ (NSGraphicsContext*)currentContext {
  return gCurrentContext;
}

+ (void)setCurrentContext:(NSGraphicsContext*)context {
  [context retain];
  [gCurrentContext release];
  gCurrentContext = context;
}

+ (NSGraphicsContext*)graphicsContextWithGraphicsPort:(void*)port flipped:(BOOL)flipped {
  if (!port) return nil;
  NSGraphicsContext* context = [[[self alloc] init] autorelease];
  context->mPort = CGContextRetain(static_cast<CGContextRef>(port));
  context->mFlipped = flipped;
  return context;
}

- (void)dealloc {
  CGContextRelease(mPort);
  [super dealloc];
}

- (void*)graphicsPort {
  return mPort;
}

- (BOOL)isFlipped {
  return mFlipped;
}

@end

@implementation NSSavePanel

+ (id)savePanel {
  return [[[self alloc] init] autorelease];
}

- (void)dealloc {
  [mTypes release];
  [mFilename release];
  [super dealloc];
}

- (void)setAllowedFileTypes:(NSArray*)types {
  [types retain];
  [mTypes release];
  mTypes = types;
}

- (void)setAllowsOtherFileTypes:(BOOL)flag {
  mAllowsOtherFileTypes = flag;
}

- (NSInteger)runWithRecord:(const MacPanelShown&)shown {
  const MacPanelAnswer answer = MacWorldInternal::PanelAnswer(shown);
  [mFilename release];
  mFilename = nil;
  if (answer.fButton != NSOKButton) return NSCancelButton;
  mFilename = [[NSString stringWithUTF8String:answer.fPath.c_str()] retain];
  return NSOKButton;
}

- (NSInteger)runModalForDirectory:(NSString*)path file:(NSString*)name {
  const MacPanelShown shown = {false, Text(path), Text(name), Texts(mTypes), mAllowsOtherFileTypes != NO,
                               false, false,      false};
  return [self runWithRecord:shown];
}

- (NSString*)filename {
  return mFilename;
}

@end

@implementation NSOpenPanel

+ (id)openPanel {
  return [[[self alloc] init] autorelease];
}

- (id)init {
  self = [super init];
  mCanChooseFiles = YES;
  return self;
}

- (void)setCanChooseFiles:(BOOL)flag {
  mCanChooseFiles = flag;
}

- (void)setCanChooseDirectories:(BOOL)flag {
  mCanChooseDirectories = flag;
}

- (void)setResolvesAliases:(BOOL)flag {
  mResolvesAliases = flag;
}

- (NSInteger)runModalForDirectory:(NSString*)path file:(NSString*)name types:(NSArray*)fileTypes {
  const MacPanelShown shown = {true,
                               Text(path),
                               Text(name),
                               Texts(fileTypes),
                               mAllowsOtherFileTypes != NO,
                               mCanChooseFiles != NO,
                               mCanChooseDirectories != NO,
                               mResolvesAliases != NO};
  return [self runWithRecord:shown];
}

@end

@implementation NSWorkspace

+ (NSWorkspace*)sharedWorkspace {
  static NSWorkspace* workspace = [[NSWorkspace alloc] init];  // lives to the end of the process
  return workspace;
}

- (BOOL)openURL:(NSURL*)url {
  if (!url) return NO;
  return MacWorldInternal::WorkspaceOpen(Text([url absoluteString])) ? YES : NO;
}

@end

@implementation NSEvent

+ (NSPoint)mouseLocation {
  const CGPoint cursor = MacWorld::CursorPosition();
  return NSMakePoint(cursor.x, static_cast<double>(CGDisplayPixelsHigh(CGMainDisplayID())) - cursor.y);
}

@end
