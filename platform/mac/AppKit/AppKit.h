#pragma once
// AppKit as the editor layer uses it: loading into a Carbon host, the application with its
// main and key windows, current event and event queue, responders, views (frames, subviews,
// invalidation, conversions, tooltips) and windows (a window can wrap a host's Carbon window),
// events, graphics contexts, menus, text fields with their cells and formatters, fonts,
// colours, the screen, save and open panels that answer from the world's script, and the
// workspace. Tests drive it through the window world (MacWorld.h, CocoaWorld.h).
// Objective-C++ only.
#include "Foundation/Foundation.h"

enum {
  NSCancelButton = 0,
  NSOKButton = 1,
};

enum {
  NSBorderlessWindowMask = 0,
  NSTitledWindowMask = 1,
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

enum {
  NSLeftMouseDown = 1,
  NSLeftMouseUp = 2,
  NSRightMouseDown = 3,
  NSRightMouseUp = 4,
  NSMouseMoved = 5,
  NSLeftMouseDragged = 6,
  NSRightMouseDragged = 7,
  NSKeyDown = 10,
  NSKeyUp = 11,
  NSApplicationDefined = 15,
  NSScrollWheel = 22,
};
typedef NSUInteger NSEventType;

enum {
  NSAlphaShiftKeyMask = 1 << 16,
  NSShiftKeyMask = 1 << 17,
  NSControlKeyMask = 1 << 18,
  NSAlternateKeyMask = 1 << 19,
  NSCommandKeyMask = 1 << 20,
};

enum {
  NSLeftTextAlignment = 0,
  NSRightTextAlignment = 1,
  NSCenterTextAlignment = 2,
  NSJustifiedTextAlignment = 3,
  NSNaturalTextAlignment = 4,
};
typedef NSUInteger NSTextAlignment;

enum {
  NSLineBreakByWordWrapping = 0,
  NSLineBreakByClipping = 2,
  NSLineBreakByTruncatingTail = 4,
};
typedef NSUInteger NSLineBreakMode;

enum {
  NSFocusRingTypeDefault = 0,
  NSFocusRingTypeNone = 1,
  NSFocusRingTypeExterior = 2,
};
typedef NSUInteger NSFocusRingType;

enum {
  NSOffState = 0,
  NSOnState = 1,
};

// Makes AppKit usable inside a Carbon application (the shared application is made); YES when
// it is.
BOOL NSApplicationLoad(void);

@class NSEvent;
@class NSGraphicsContext;
@class NSMenu;
@class NSScreen;
@class NSWindow;

// Event methods pass the event on to the next responder; the end of the chain drops it.
@interface NSResponder : NSObject
- (NSResponder*)nextResponder;
- (BOOL)acceptsFirstResponder;
- (BOOL)becomeFirstResponder;
- (BOOL)resignFirstResponder;
- (void)mouseDown:(NSEvent*)event;
- (void)mouseUp:(NSEvent*)event;
- (void)mouseDragged:(NSEvent*)event;
- (void)rightMouseDown:(NSEvent*)event;
- (void)rightMouseUp:(NSEvent*)event;
- (void)rightMouseDragged:(NSEvent*)event;
- (void)mouseMoved:(NSEvent*)event;
- (void)scrollWheel:(NSEvent*)event;
- (void)keyDown:(NSEvent*)event;
@end

// Frames are in the superview's coordinates, origin at the bottom left (no view is flipped).
@interface NSView : NSResponder {
  NSRect mFrame;
  NSView* mSuperview;  // not retained
  NSMutableArray* mSubviews;
  NSWindow* mWindow;  // not retained
  void* mToolTips;    // the registered rectangles with their owners
  NSRect mNeedsDisplay;
}
- (id)initWithFrame:(NSRect)frame;
- (NSRect)frame;
- (NSRect)bounds;
- (void)setFrame:(NSRect)frame;
- (void)setFrameSize:(NSSize)size;
- (void)setFrameOrigin:(NSPoint)origin;
- (NSView*)superview;
- (NSArray*)subviews;
- (NSWindow*)window;
// The subview is retained and takes this view's window.
- (void)addSubview:(NSView*)view;
// A view that leaves its window stops being the window's first responder.
- (void)removeFromSuperview;
// Sent after the view (or an ancestor) has joined or left a window.
- (void)viewDidMoveToWindow;
- (BOOL)isOpaque;
- (BOOL)acceptsFirstMouse:(NSEvent*)event;
// Drawing: what was marked for display is drawn when the world displays the window, with
// AppKit's current context set over the window's pixels (CocoaWorld.h).
- (void)drawRect:(NSRect)rect;
- (void)setNeedsDisplay:(BOOL)flag;
- (void)setNeedsDisplayInRect:(NSRect)rect;
- (BOOL)needsDisplay;
// The deepest view at a point in the superview's coordinates, this one included; nil when
// the point lies outside. As for every view that is not flipped, a frame holds its top edge
// and not its bottom one.
- (NSView*)hitTest:(NSPoint)point;
// Between views of one window; nil stands for the window's base coordinates (points).
- (NSPoint)convertPoint:(NSPoint)point fromView:(NSView*)view;
- (NSPoint)convertPoint:(NSPoint)point toView:(NSView*)view;
// The window's backing store: window points times the screen's backing scale factor (from
// 10.7 on), as the system converts them.
- (NSPoint)convertPointToBase:(NSPoint)point;
- (NSPoint)convertPointFromBase:(NSPoint)point;
// The owner is not retained; it is asked for the text when the tooltip shows.
- (NSToolTipTag)addToolTipRect:(NSRect)rect owner:(id)owner userData:(void*)data;
- (void)removeAllToolTips;
- (NSUInteger)toolTipCount;  // how many rectangles are registered (for tests)
@end

@interface NSObject (NSToolTipOwner)
- (NSString*)view:(NSView*)view stringForToolTip:(NSToolTipTag)tag point:(NSPoint)point userData:(void*)data;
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
  NSResponder* mFirstResponder;  // not retained; the window itself when no view is
  BOOL mAcceptsMouseMovedEvents;
  NSInteger mWindowNumber;
  NSView* mMouseDownView;  // not retained; where drags and the release go
  void* mPixels;           // the backing store (MacWindowPixels), made when first drawn
}
// Over a host's Carbon window, with its whole frame (a window of the Carbon stand-in, or one
// MacWorld::RegisterHostWindow placed); null for one not known.
- (id)initWithWindowRef:(void*)windowRef;
- (id)initWithContentRect:(NSRect)contentRect
                styleMask:(NSUInteger)style
                  backing:(NSBackingStoreType)backing
                    defer:(BOOL)defer;
- (NSRect)frame;
- (NSView*)contentView;
- (void*)windowRef;
- (NSInteger)windowNumber;
// The main screen while the window is on it (always, here).
- (NSScreen*)screen;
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
// Titled windows and those over a host's window can; borderless ones cannot.
- (BOOL)canBecomeKeyWindow;
- (BOOL)canBecomeMainWindow;
- (void)makeKeyWindow;
- (void)makeMainWindow;
- (void)makeKeyAndOrderFront:(id)sender;
- (BOOL)isKeyWindow;
- (BOOL)isMainWindow;
// nil makes the window itself the first responder. NO when the current one will not resign
// or the new one will not accept.
- (BOOL)makeFirstResponder:(NSResponder*)responder;
- (NSResponder*)firstResponder;
- (void)setAcceptsMouseMovedEvents:(BOOL)flag;
- (BOOL)acceptsMouseMovedEvents;
// Delivers the event: a press to the view under it (which becomes first responder when it
// accepts; a press that only activates the window goes no further unless the view accepts
// the first mouse), drags and the release to the view that got the press, the wheel to the
// view under the mouse, moves (when accepted) and keys to the first responder.
- (void)sendEvent:(NSEvent*)event;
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

// Events are made by their class methods (tests make them through CocoaWorld.h). Locations
// are in the window's base coordinates.
@interface NSEvent : NSObject {
  NSEventType mType;
  NSPoint mLocation;
  NSUInteger mModifierFlags;
  NSTimeInterval mTimestamp;
  NSInteger mWindowNumber;
  NSGraphicsContext* mContext;
  NSInteger mClickCount;
  CGFloat mDeltaX;
  CGFloat mDeltaY;
  unsigned short mKeyCode;
  NSString* mCharacters;
  NSString* mCharactersIgnoringModifiers;
  BOOL mRepeat;
  short mSubtype;
  NSInteger mData1;
  NSInteger mData2;
  const void* mEventRef;  // the Carbon event it came from, not owned
}
+ (NSEvent*)mouseEventWithType:(NSEventType)type
                      location:(NSPoint)location
                 modifierFlags:(NSUInteger)flags
                     timestamp:(NSTimeInterval)time
                  windowNumber:(NSInteger)windowNumber
                       context:(NSGraphicsContext*)context
                   eventNumber:(NSInteger)eventNumber
                    clickCount:(NSInteger)clickCount
                      pressure:(float)pressure;
+ (NSEvent*)keyEventWithType:(NSEventType)type
                       location:(NSPoint)location
                  modifierFlags:(NSUInteger)flags
                      timestamp:(NSTimeInterval)time
                   windowNumber:(NSInteger)windowNumber
                        context:(NSGraphicsContext*)context
                     characters:(NSString*)characters
    charactersIgnoringModifiers:(NSString*)unmodCharacters
                      isARepeat:(BOOL)repeat
                        keyCode:(unsigned short)code;
+ (NSEvent*)otherEventWithType:(NSEventType)type
                      location:(NSPoint)location
                 modifierFlags:(NSUInteger)flags
                     timestamp:(NSTimeInterval)time
                  windowNumber:(NSInteger)windowNumber
                       context:(NSGraphicsContext*)context
                       subtype:(short)subtype
                         data1:(NSInteger)data1
                         data2:(NSInteger)data2;
// The cursor in screen coordinates, origin at the bottom left of the main display.
+ (NSPoint)mouseLocation;
- (NSEventType)type;
- (NSPoint)locationInWindow;
- (NSUInteger)modifierFlags;
- (NSTimeInterval)timestamp;
// The window with the event's number; nil when none has it.
- (NSWindow*)window;
- (NSInteger)windowNumber;
- (NSGraphicsContext*)context;
- (NSInteger)clickCount;
- (CGFloat)deltaX;
- (CGFloat)deltaY;
- (unsigned short)keyCode;
- (NSString*)characters;
- (NSString*)charactersIgnoringModifiers;
- (BOOL)isARepeat;
- (short)subtype;
- (NSInteger)data1;
- (NSInteger)data2;
// The Carbon event behind the event; null when it has none.
- (const void*)eventRef;
@end

// The application: made by NSApplicationLoad or sharedApplication, reachable as NSApp.
@interface NSApplication : NSResponder {
  NSWindow* mMainWindow;  // not retained
  NSWindow* mKeyWindow;   // not retained
  NSEvent* mCurrentEvent;
  NSMutableArray* mQueue;  // posted events, first to go first
}
+ (NSApplication*)sharedApplication;
- (NSWindow*)mainWindow;
- (NSWindow*)keyWindow;
// The event being delivered; nil between events.
- (NSEvent*)currentEvent;
// Queues the event (retained) at the front or the back; the world delivers the queue
// (CocoaWorld.h).
- (void)postEvent:(NSEvent*)event atStart:(BOOL)atStart;
// Keys to the key window, everything else to the event's window; the current event while it
// is delivered.
- (void)sendEvent:(NSEvent*)event;
// The action to the target, or with no target along the responder chain from the first
// responder of the key window up to the application; YES when someone took it.
- (BOOL)sendAction:(SEL)action to:(id)target from:(id)sender;
@end

extern id NSApp;

@interface NSMenuItem : NSObject {
  NSString* mTitle;
  SEL mAction;
  id mTarget;  // not retained
  NSString* mKeyEquivalent;
  NSMenu* mMenu;  // not retained
  NSMenu* mSubmenu;
  NSInteger mIndentationLevel;
  NSInteger mState;
  BOOL mEnabled;
  BOOL mSeparator;
}
+ (NSMenuItem*)separatorItem;
- (id)initWithTitle:(NSString*)title action:(SEL)action keyEquivalent:(NSString*)keyEquivalent;
- (NSString*)title;
- (SEL)action;
- (id)target;
- (void)setTarget:(id)target;
- (NSMenu*)menu;
- (NSMenu*)submenu;
- (BOOL)hasSubmenu;
- (BOOL)isSeparatorItem;
- (void)setIndentationLevel:(NSInteger)level;
- (NSInteger)indentationLevel;
- (void)setState:(NSInteger)state;
- (NSInteger)state;
- (void)setEnabled:(BOOL)flag;
- (BOOL)isEnabled;
@end

@interface NSMenu : NSObject {
  NSString* mTitle;
  NSMutableArray* mItems;
  NSMenu* mSupermenu;  // not retained
  BOOL mAutoenablesItems;
}
- (id)initWithTitle:(NSString*)title;
- (NSString*)title;
- (void)setAutoenablesItems:(BOOL)flag;
- (BOOL)autoenablesItems;
// A nil title, which the system refuses, adds nothing and answers nil.
- (NSMenuItem*)addItemWithTitle:(NSString*)title action:(SEL)action keyEquivalent:(NSString*)keyEquivalent;
- (void)addItem:(NSMenuItem*)item;
- (void)setSubmenu:(NSMenu*)submenu forItem:(NSMenuItem*)item;
- (NSInteger)numberOfItems;
- (NSMenuItem*)itemAtIndex:(NSInteger)index;
// -1 for an item not in this menu.
- (NSInteger)indexOfItem:(NSMenuItem*)item;
- (NSArray*)itemArray;
- (NSMenu*)supermenu;
// Modal: the world's script chooses (CocoaWorld.h); a chosen item sends its action to its
// target, or with none along the responder chain from the view. Returns when the menu closes.
+ (void)popUpContextMenu:(NSMenu*)menu withEvent:(NSEvent*)event forView:(NSView*)view;
@end

@interface NSFont : NSObject {
  NSString* mName;
  CGFloat mSize;
}
// Every named family is there (fontconfig's stand in for those the machine lacks); nil for
// no name or a size that is not positive.
+ (NSFont*)fontWithName:(NSString*)name size:(CGFloat)size;
- (NSString*)fontName;
- (CGFloat)pointSize;
@end

@interface NSColor : NSObject {
  CGFloat mRed, mGreen, mBlue, mAlpha;
}
// Components are clamped to 0..1.
+ (NSColor*)colorWithCalibratedRed:(CGFloat)red green:(CGFloat)green blue:(CGFloat)blue alpha:(CGFloat)alpha;
- (CGFloat)redComponent;
- (CGFloat)greenComponent;
- (CGFloat)blueComponent;
- (CGFloat)alphaComponent;
@end

// The one screen (MacWorld::SetBackingScaleFactor). Before 10.7 it does not answer
// backingScaleFactor.
@interface NSScreen : NSObject
+ (NSScreen*)mainScreen;
- (NSRect)frame;
- (CGFloat)backingScaleFactor;
@end

@interface NSCell : NSObject {
  NSLineBreakMode mLineBreakMode;
}
- (void)setLineBreakMode:(NSLineBreakMode)mode;
- (NSLineBreakMode)lineBreakMode;
@end

@interface NSControl : NSView {
  NSCell* mCell;
  NSFont* mFont;
  NSTextAlignment mAlignment;
  NSFormatter* mFormatter;
  NSString* mStringValue;
}
- (NSCell*)cell;
- (void)setFont:(NSFont*)font;
- (NSFont*)font;
- (void)setAlignment:(NSTextAlignment)alignment;
- (NSTextAlignment)alignment;
- (void)setFormatter:(NSFormatter*)formatter;
- (NSFormatter*)formatter;
// With a formatter the text is what it makes of its object for the string (nothing when it
// has none).
- (void)setStringValue:(NSString*)string;
- (NSString*)stringValue;
@end

@interface NSObject (NSControlSubclassNotifications)
- (void)controlTextDidEndEditing:(NSNotification*)notification;
@end

extern NSString* const NSControlTextDidEndEditingNotification;

// An editable field. As first responder it edits its text: the whole text is selected when it
// takes the focus; typed characters replace the selection when the formatter takes the
// edited text (a refused edit changes nothing, CocoaWorld.h counts it); backspace deletes;
// Return, Enter and Tab end editing, as does losing the focus: the delegate (not retained)
// then gets controlTextDidEndEditing:.
@interface NSTextField : NSControl {
  NSColor* mTextColor;
  NSColor* mBackgroundColor;
  id mDelegate;
  BOOL mBordered;
  BOOL mAllowsEditingTextAttributes;
  NSFocusRingType mFocusRingType;
  BOOL mEditing;
  NSUInteger mSelectionStart;
  NSUInteger mSelectionLength;
}
- (void)setTextColor:(NSColor*)color;
- (NSColor*)textColor;
- (void)setBackgroundColor:(NSColor*)color;
- (NSColor*)backgroundColor;
- (void)setBordered:(BOOL)flag;
- (BOOL)isBordered;
- (void)setAllowsEditingTextAttributes:(BOOL)flag;
- (BOOL)allowsEditingTextAttributes;
- (void)setFocusRingType:(NSFocusRingType)type;
- (NSFocusRingType)focusRingType;
- (void)setDelegate:(id)delegate;
- (id)delegate;
- (BOOL)isEditing;  // for tests
@end
