// Events and the application that delivers them.
#include "AppKit/AppKit.h"
#include "CocoaInternal.h"
#include "MacWorld.h"

id NSApp = nil;

@implementation NSEvent

+ (NSEvent*)eventOfType:(NSEventType)type
               location:(NSPoint)location
          modifierFlags:(NSUInteger)flags
              timestamp:(NSTimeInterval)time
           windowNumber:(NSInteger)windowNumber
                context:(NSGraphicsContext*)context {
  NSEvent* event = [[[self alloc] init] autorelease];
  event->mType = type;
  event->mLocation = location;
  event->mModifierFlags = flags;
  event->mTimestamp = time;
  event->mWindowNumber = windowNumber;
  event->mContext = [context retain];
  return event;
}

+ (NSEvent*)mouseEventWithType:(NSEventType)type
                      location:(NSPoint)location
                 modifierFlags:(NSUInteger)flags
                     timestamp:(NSTimeInterval)time
                  windowNumber:(NSInteger)windowNumber
                       context:(NSGraphicsContext*)context
                   eventNumber:(NSInteger)eventNumber
                    clickCount:(NSInteger)clickCount
                      pressure:(float)pressure {
  (void)eventNumber;
  (void)pressure;
  NSEvent* event = [self eventOfType:type
                            location:location
                       modifierFlags:flags
                           timestamp:time
                        windowNumber:windowNumber
                             context:context];
  event->mClickCount = clickCount;
  return event;
}

+ (NSEvent*)keyEventWithType:(NSEventType)type
                       location:(NSPoint)location
                  modifierFlags:(NSUInteger)flags
                      timestamp:(NSTimeInterval)time
                   windowNumber:(NSInteger)windowNumber
                        context:(NSGraphicsContext*)context
                     characters:(NSString*)characters
    charactersIgnoringModifiers:(NSString*)unmodCharacters
                      isARepeat:(BOOL)repeat
                        keyCode:(unsigned short)code {
  NSEvent* event = [self eventOfType:type
                            location:location
                       modifierFlags:flags
                           timestamp:time
                        windowNumber:windowNumber
                             context:context];
  event->mCharacters = [characters retain];
  event->mCharactersIgnoringModifiers = [unmodCharacters retain];
  event->mRepeat = repeat;
  event->mKeyCode = code;
  return event;
}

+ (NSEvent*)otherEventWithType:(NSEventType)type
                      location:(NSPoint)location
                 modifierFlags:(NSUInteger)flags
                     timestamp:(NSTimeInterval)time
                  windowNumber:(NSInteger)windowNumber
                       context:(NSGraphicsContext*)context
                       subtype:(short)subtype
                         data1:(NSInteger)data1
                         data2:(NSInteger)data2 {
  NSEvent* event = [self eventOfType:type
                            location:location
                       modifierFlags:flags
                           timestamp:time
                        windowNumber:windowNumber
                             context:context];
  event->mSubtype = subtype;
  event->mData1 = data1;
  event->mData2 = data2;
  return event;
}

+ (NSPoint)mouseLocation {
  const CGPoint cursor = MacWorld::CursorPosition();
  return NSMakePoint(cursor.x, static_cast<double>(CGDisplayPixelsHigh(CGMainDisplayID())) - cursor.y);
}

- (void)dealloc {
  [mContext release];
  [mCharacters release];
  [mCharactersIgnoringModifiers release];
  [super dealloc];
}

- (void)setDeltaX:(CGFloat)deltaX deltaY:(CGFloat)deltaY {
  mDeltaX = deltaX;
  mDeltaY = deltaY;
}

- (void)setEventRef:(const void*)eventRef {
  mEventRef = eventRef;
}

- (NSEventType)type {
  return mType;
}

- (NSPoint)locationInWindow {
  return mLocation;
}

- (NSUInteger)modifierFlags {
  return mModifierFlags;
}

- (NSTimeInterval)timestamp {
  return mTimestamp;
}

- (NSWindow*)window {
  return MacWorldInternal::WindowWithNumber(mWindowNumber);
}

- (NSInteger)windowNumber {
  return mWindowNumber;
}

- (NSGraphicsContext*)context {
  return mContext;
}

- (NSInteger)clickCount {
  return mClickCount;
}

- (CGFloat)deltaX {
  return mDeltaX;
}

- (CGFloat)deltaY {
  return mDeltaY;
}

- (unsigned short)keyCode {
  return mKeyCode;
}

- (NSString*)characters {
  return mCharacters;
}

- (NSString*)charactersIgnoringModifiers {
  return mCharactersIgnoringModifiers;
}

- (BOOL)isARepeat {
  return mRepeat;
}

- (short)subtype {
  return mSubtype;
}

- (NSInteger)data1 {
  return mData1;
}

- (NSInteger)data2 {
  return mData2;
}

- (const void*)eventRef {
  return mEventRef;
}

@end

@implementation NSApplication

+ (NSApplication*)sharedApplication {
  // One for the process, kept to its end as on the system.
  if (!NSApp) NSApp = [[NSApplication alloc] init];
  return NSApp;
}

- (id)init {
  self = [super init];
  mQueue = [[NSMutableArray alloc] init];
  return self;
}

- (void)dealloc {
  [mQueue release];
  [mCurrentEvent release];
  [super dealloc];
}

- (NSWindow*)mainWindow {
  return mMainWindow;
}

- (NSWindow*)keyWindow {
  return mKeyWindow;
}

- (void)setKeyWindow:(NSWindow*)window {
  mKeyWindow = window;
}

- (void)setMainWindow:(NSWindow*)window {
  mMainWindow = window;
}

- (void)forgetWindow:(NSWindow*)window {
  if (mKeyWindow == window) mKeyWindow = nil;
  if (mMainWindow == window) mMainWindow = nil;
}

- (NSEvent*)currentEvent {
  return mCurrentEvent;
}

- (void)postEvent:(NSEvent*)event atStart:(BOOL)atStart {
  if (!event) return;
  if (atStart) {
    [mQueue insertObject:event atIndex:0];
  } else {
    [mQueue addObject:event];
  }
}

- (NSArray*)postedEvents {
  return mQueue;
}

- (NSEvent*)takePostedEvent {
  NSEvent* event = [[[mQueue objectAtIndex:0] retain] autorelease];
  if (event) [mQueue removeObjectAtIndex:0];
  return event;
}

- (void)dropPostedEvents {
  [mQueue removeAllObjects];
}

- (void)sendEvent:(NSEvent*)event {
  if (!event) return;
  NSEvent* outer = mCurrentEvent;
  mCurrentEvent = [event retain];
  const NSEventType type = [event type];
  NSWindow* window = type == NSKeyDown || type == NSKeyUp ? mKeyWindow : [event window];
  if (!window) window = [event window];
  [window sendEvent:event];
  [mCurrentEvent release];
  mCurrentEvent = outer;
}

- (BOOL)sendAction:(SEL)action to:(id)target from:(id)sender {
  if (!action) return NO;
  if (!target) {
    for (NSResponder* r = [mKeyWindow firstResponder]; r; r = [r nextResponder]) {
      if ([r respondsToSelector:action]) {
        target = r;
        break;
      }
    }
    if (!target && [self respondsToSelector:action]) target = self;
  }
  if (!target || ![target respondsToSelector:action]) return NO;
  [target performSelector:action withObject:sender];
  return YES;
}

@end
