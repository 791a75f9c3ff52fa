#pragma once
// Foundation as the editor layer uses it, on the GNU Objective-C runtime: a root NSObject
// (holding only isa; reference counts are kept beside the object), autorelease pools,
// strings (constant strings are GNU's layout: isa, text, length), arrays, bundles, URLs,
// performs, the folder lookup, timers on the thread's run loop, character sets, formatters
// and notifications. Objective-C++ only.
#ifndef __OBJC__
#error "Foundation is for Objective-C++ sources"
#endif

#include <objc/objc.h>
#include <objc/runtime.h>

#include "CoreFoundation/CoreFoundation.h"
#include "CoreGraphics/CoreGraphics.h"

typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef NSUInteger NSStringEncoding;
typedef double NSTimeInterval;
typedef unsigned short unichar;  // one UTF-16 code unit
typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;

enum { NSNotFound = 0x7fffffffffffffffL };

enum {
  NSASCIIStringEncoding = 1,
  NSUTF8StringEncoding = 4,
};

NSPoint NSMakePoint(CGFloat x, CGFloat y);
NSSize NSMakeSize(CGFloat width, CGFloat height);
NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height);

struct NSRange {
  NSUInteger location;
  NSUInteger length;
};
typedef struct NSRange NSRange;
NSRange NSMakeRange(NSUInteger location, NSUInteger length);

@class NSString;
@class NSCharacterSet;
@class NSMutableString;

__attribute__((objc_root_class))
@interface NSObject {
  Class isa;
}
+ (void)initialize;
+ (id)alloc;
+ (id)new;
+ (Class)class;
+ (Class)superclass;
- (id)init;
- (void)dealloc;
- (id)retain;
- (oneway void)release;
- (id)autorelease;
- (NSUInteger)retainCount;
- (Class)class;
- (id)self;
- (BOOL)isKindOfClass:(Class)aClass;
- (BOOL)respondsToSelector:(SEL)aSelector;
- (BOOL)isEqual:(id)object;
- (NSUInteger)hash;
// Sends aSelector (with the argument) now and answers what it answers.
- (id)performSelector:(SEL)aSelector;
- (id)performSelector:(SEL)aSelector withObject:(id)anArgument;
// Sends aSelector with the argument once the run loop has run delay seconds further (in this
// world: MacWorld::RunPerforms); target and argument are retained until then.
- (void)performSelector:(SEL)aSelector withObject:(id)anArgument afterDelay:(NSTimeInterval)delay;
@end

@interface NSAutoreleasePool : NSObject {
  void* mObjects;  // what this pool releases when drained
  void* mOuter;
}
+ (void)addObject:(id)object;
- (void)addObject:(id)object;
- (void)drain;
@end

// Texts held as UTF-8; lengths, indices and ranges count UTF-16 code units, as on the system.
@interface NSString : NSObject
+ (id)string;
+ (id)stringWithUTF8String:(const char*)text;
// Null for a null text and for bytes not valid in the encoding; UTF-8 and ASCII are known.
+ (id)stringWithCString:(const char*)text encoding:(NSStringEncoding)encoding;
- (const char*)UTF8String;
- (NSUInteger)length;
- (BOOL)isEqualToString:(NSString*)other;
- (NSString*)lastPathComponent;
- (NSString*)stringByDeletingLastPathComponent;
- (NSString*)pathExtension;
- (NSString*)stringByDeletingPathExtension;
- (NSString*)stringByAppendingPathComponent:(NSString*)component;
- (NSString*)stringByExpandingTildeInPath;
- (id)componentsSeparatedByString:(NSString*)separator;
@end

@interface NSString (Characters)
+ (id)stringWithString:(NSString*)string;
// 0 past the end.
- (unichar)characterAtIndex:(NSUInteger)index;
// The leading decimal integer after white space, with its sign; INT_MAX or INT_MIN when it
// overflows, 0 when there is none.
- (int)intValue;
// The first character that is in the set; location NSNotFound when there is none.
- (NSRange)rangeOfCharacterFromSet:(NSCharacterSet*)set;
// A new mutable string (the caller's) with the same text.
- (id)mutableCopy;
@end

@interface NSMutableString : NSString {
  void* mText;  // the UTF-8 bytes
}
+ (id)stringWithCapacity:(NSUInteger)capacity;
// At a UTF-16 index; past the end appends.
- (void)insertString:(NSString*)string atIndex:(NSUInteger)index;
- (void)appendString:(NSString*)string;
- (void)setString:(NSString*)string;
@end

// The compiler's constant strings (-fconstant-string-class=NSConstantString); never freed.
@interface NSConstantString : NSString {
  char* c_string;
  unsigned int len;
}
@end

@interface NSArray : NSObject {
  id* mItems;
  NSUInteger mCount;
  NSUInteger mCapacity;
}
+ (id)array;
+ (id)arrayWithObject:(id)object;
- (id)initWithArray:(NSArray*)array;
- (NSUInteger)count;
// Null past the end.
- (id)objectAtIndex:(NSUInteger)index;
- (id)lastObject;
- (BOOL)containsObject:(id)object;
@end

@interface NSMutableArray : NSArray
- (void)addObject:(id)object;
// Past the end appends.
- (void)insertObject:(id)object atIndex:(NSUInteger)index;
- (void)removeObject:(id)object;
- (void)removeObjectAtIndex:(NSUInteger)index;
- (void)removeAllObjects;
@end

// Bundles registered in the window world (MacWorld::RegisterBundle).
@interface NSBundle : NSObject {
  NSString* mIdentifier;
  NSString* mPath;
  NSString* mExecutable;
}
// Null when no existing folder is registered under the identifier.
+ (id)bundleWithIdentifier:(NSString*)identifier;
- (NSString*)bundleIdentifier;
- (NSString*)bundlePath;
// Null when the executable file does not exist.
- (NSString*)executablePath;
// Contents/Resources/<name>.<type> when that file exists, else null.
- (NSString*)pathForResource:(NSString*)name ofType:(NSString*)type;
@end

@interface NSURL : NSObject {
  NSString* mText;
  BOOL mFile;
}
// Null for a text that is not a well-formed URL (characters outside those URLs allow,
// a stray "%").
+ (id)URLWithString:(NSString*)text;
// An absolute path is taken as it is, a relative one from the current folder; null for null.
+ (id)fileURLWithPath:(NSString*)path;
- (NSString*)absoluteString;
- (BOOL)isFileURL;
@end

enum NSSearchPathDirectory {
  NSDesktopDirectory = 12,
  NSApplicationSupportDirectory = 14,
};
typedef enum NSSearchPathDirectory NSSearchPathDirectory;

enum NSSearchPathDomainMask {
  NSUserDomainMask = 1,
};
typedef enum NSSearchPathDomainMask NSSearchPathDomainMask;

// The folders of that kind (an autoreleased array of strings), most specific first. Here the
// user domain knows the desktop ($HOME/Desktop) and the application-support folder by this
// machine's convention ($XDG_DATA_HOME, else $HOME/.local/share); a setting that is not an
// absolute path counts as unset. Without a tilde expansion the home folder is written "~". The
// application-support folder exists once answered, as it always does on the platform.
NSArray* NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                             BOOL expandTilde);

// Timers fire on the run loop they were added to, as the window world turns it
// (MacWorld::FireRunLoopTimers in CocoaWorld.h). A timer retains its target and user info
// until it is invalidated; the run loop retains the timer until then.
@interface NSTimer : NSObject {
  NSTimeInterval mInterval;
  id mTarget;
  SEL mSelector;
  id mUserInfo;
  BOOL mRepeats;
  BOOL mValid;
}
+ (NSTimer*)timerWithTimeInterval:(NSTimeInterval)interval
                           target:(id)target
                         selector:(SEL)selector
                         userInfo:(id)userInfo
                          repeats:(BOOL)repeats;
// Sends the selector with the timer to the target; a timer that does not repeat is then
// invalidated.
- (void)fire;
- (void)invalidate;
- (BOOL)isValid;
- (NSTimeInterval)timeInterval;
- (id)userInfo;
@end

extern NSString* const NSDefaultRunLoopMode;
extern NSString* const NSRunLoopCommonModes;

@interface NSRunLoop : NSObject {
  void* mTimers;  // the timers added, each with its mode
}
// The calling thread's run loop.
+ (NSRunLoop*)currentRunLoop;
+ (NSRunLoop*)mainRunLoop;
- (void)addTimer:(NSTimer*)timer forMode:(NSString*)mode;
@end

// Sets of Unicode characters (BMP code points, as unichar holds them).
@interface NSCharacterSet : NSObject {
  void* mMembers;
  BOOL mInverted;
}
+ (id)characterSetWithCharactersInString:(NSString*)string;
- (BOOL)characterIsMember:(unichar)character;
- (NSCharacterSet*)invertedSet;
@end

@interface NSMutableCharacterSet : NSCharacterSet
- (void)addCharactersInString:(NSString*)string;
@end

// The base answers: no text for any object, no object for any text, every edit valid.
@interface NSFormatter : NSObject
- (NSString*)stringForObjectValue:(id)object;
- (BOOL)getObjectValue:(id*)object forString:(NSString*)string errorDescription:(NSString**)error;
- (BOOL)isPartialStringValid:(NSString*)partialString
            newEditingString:(NSString**)newString
            errorDescription:(NSString**)error;
@end

@interface NSNotification : NSObject {
  NSString* mName;
  id mObject;
}
+ (id)notificationWithName:(NSString*)name object:(id)object;
- (NSString*)name;
- (id)object;
@end
