#pragma once
// AppKit as the editor layer uses it: loading into a Carbon host, views and windows (a window
// can wrap a host's Carbon window), graphics contexts, save and open panels that answer from
// the world's script, the workspace and the mouse location. Objective-C++ only.
#include "Foundation/Foundation.h"

enum {
  NSCancelButton = 0,
  NSOKButton = 1,
};

enum {
  NSBorderlessWindowMask = 0,
};

enum {
  NSBackingStoreRetained = 0,
  NSBackingStoreNonretained = 1,
  NSBackingStoreBuffered = 2,
};
typedef NSUInteger NSBackingStoreType;

enum {
  NSWindowBelow = -1,
  NSWindowOut = 0,
  NSWindowAbove = 1,
};
typedef NSInteger NSWindowOrderingMode;

typedef NSInteger NSToolTipTag;

// Makes AppKit usable inside a Carbon application; YES when it is.
BOOL NSApplicationLoad(void);

@class NSWindow;

@interface NSResponder : NSObject
@end

@interface NSView : NSResponder {
  NSRect mFrame;
  NSView* mSuperview;  // not retained
  NSMutableArray* mSubviews;
  NSWindow* mWindow;  // not retained
  void* mToolTips;    // the registered rectangles
}
- (id)initWithFrame:(NSRect)frame;
- (NSRect)frame;
- (void)setFrameSize:(NSSize)size;
- (NSView*)superview;
- (NSArray*)subviews;
- (NSWindow*)window;
// The subview is retained and takes this view's window.
- (void)addSubview:(NSView*)view;
- (void)removeFromSuperview;
- (NSToolTipTag)addToolTipRect:(NSRect)rect owner:(id)owner userData:(void*)data;
- (void)removeAllToolTips;
- (NSUInteger)toolTipCount;  // how many rectangles are registered (for tests)
@end

@interface NSWindow : NSResponder {
  NSRect mFrame;
  NSView* mContentView;
  NSMutableArray* mChildWindows;
  NSWindow* mParentWindow;  // not retained
  void* mWindowRef;
  NSUInteger mStyleMask;
  BOOL mVisible;
  BOOL mCanHide;
  BOOL mReleasedWhenClosed;
  BOOL mOpaque;
  BOOL mHasShadow;
  int mDisplays;
}
// Over a host's Carbon window (MacWorld::RegisterHostWindow); null for one not known.
- (id)initWithWindowRef:(void*)windowRef;
- (id)initWithContentRect:(NSRect)contentRect
                styleMask:(NSUInteger)style
                  backing:(NSBackingStoreType)backing
                    defer:(BOOL)defer;
- (NSRect)frame;
- (NSView*)contentView;
- (void*)windowRef;
- (void)setCanHide:(BOOL)flag;
- (void)setReleasedWhenClosed:(BOOL)flag;
- (void)setOpaque:(BOOL)flag;
- (void)setHasShadow:(BOOL)flag;
- (BOOL)canHide;
- (BOOL)isReleasedWhenClosed;
- (BOOL)isOpaque;
- (BOOL)hasShadow;
- (BOOL)isVisible;
- (int)displayCount;  // how often display was asked for (for tests)
- (void)addChildWindow:(NSWindow*)child ordered:(NSWindowOrderingMode)place;
- (void)removeChildWindow:(NSWindow*)child;
- (NSArray*)childWindows;
- (NSWindow*)parentWindow;
- (void)orderFront:(id)sender;
- (void)orderOut:(id)sender;
- (void)display;
// Takes the window off the screen; it releases itself when set to.
- (void)close;
@end

@interface NSGraphicsContext : NSObject {
  CGContextRef mPort;
  BOOL mFlipped;
}
+ (NSGraphicsContext*)currentContext;
+ (void)setCurrentContext:(NSGraphicsContext*)context;
+ (NSGraphicsContext*)graphicsContextWithGraphicsPort:(void*)port flipped:(BOOL)flipped;
- (void*)graphicsPort;
- (BOOL)isFlipped;
@end

@interface NSSavePanel : NSObject {
  NSArray* mTypes;
  NSString* mFilename;
  BOOL mAllowsOtherFileTypes;
}
+ (id)savePanel;
- (void)setAllowedFileTypes:(NSArray*)types;
- (void)setAllowsOtherFileTypes:(BOOL)flag;
// NSOKButton or NSCancelButton, as the user answers.
- (NSInteger)runModalForDirectory:(NSString*)path file:(NSString*)name;
// The chosen path after NSOKButton, else null.
- (NSString*)filename;
@end

@interface NSOpenPanel : NSSavePanel {
  BOOL mCanChooseFiles;
  BOOL mCanChooseDirectories;
  BOOL mResolvesAliases;
}
+ (id)openPanel;
- (void)setCanChooseFiles:(BOOL)flag;
- (void)setCanChooseDirectories:(BOOL)flag;
- (void)setResolvesAliases:(BOOL)flag;
- (NSInteger)runModalForDirectory:(NSString*)path file:(NSString*)name types:(NSArray*)fileTypes;
@end

@interface NSWorkspace : NSObject
+ (NSWorkspace*)sharedWorkspace;
- (BOOL)openURL:(NSURL*)url;
@end

@interface NSEvent : NSObject
// The cursor in screen coordinates, origin at the bottom left of the main display.
+ (NSPoint)mouseLocation;
@end
