// Foundation's characters: string indices in UTF-16 code units, mutable strings, character
// sets, formatters and notifications.
#include <climits>
#include <cstdlib>
#include <set>
#include <string>

#include "Foundation/Foundation.h"
#include "FoundationInternal.h"

namespace {

const char* Bytes(NSString* s) {
  const char* text = [s UTF8String];
  return text ? text : "";
}

}  // namespace

@interface NSCharacterSet (CodePoints)
- (BOOL)hasCodePoint:(uint32_t)code;
@end

@implementation NSString (Characters)

+ (id)stringWithString:(NSString*)string {
  return [NSString stringWithUTF8String:Bytes(string)];
}

- (unichar)characterAtIndex:(NSUInteger)index {
  return MacText::UnitAt(Bytes(self), index);
}

- (int)intValue {
  const char* p = Bytes(self);
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  const long long value = std::strtoll(p, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

- (NSRange)rangeOfCharacterFromSet:(NSCharacterSet*)set {
  const char* p = Bytes(self);
  NSUInteger at = 0;
  while (const uint32_t code = MacText::NextCodePoint(&p)) {
    const NSUInteger units = MacText::Units(code);
    if ([set hasCodePoint:code]) return NSMakeRange(at, units);
    at += units;
  }
  return NSMakeRange(NSNotFound, 0);
}

- (id)mutableCopy {
  NSMutableString* copy = [[NSMutableString alloc] init];
  [copy setString:self];
  return copy;
}

@end

@implementation NSMutableString

+ (id)stringWithString:(NSString*)string {
  NSMutableString* s = [[[self alloc] init] autorelease];
  [s setString:string];
  return s;
}

+ (id)stringWithCapacity:(NSUInteger)capacity {
  (void)capacity;
  return [[[self alloc] init] autorelease];
}

- (id)init {
  self = [super init];
  mText = new std::string();
  return self;
}

- (void)dealloc {
  delete static_cast<std::string*>(mText);
  [super dealloc];
}

- (const char*)UTF8String {
  return static_cast<std::string*>(mText)->c_str();
}

- (void)insertString:(NSString*)string atIndex:(NSUInteger)index {
  std::string* text = static_cast<std::string*>(mText);
  text->insert(MacText::ByteOffset(text->c_str(), index), Bytes(string));
}

- (void)appendString:(NSString*)string {
  static_cast<std::string*>(mText)->append(Bytes(string));
}

- (void)setString:(NSString*)string {
  // Read before writing: the string may be this one.
  const std::string text = Bytes(string);
  *static_cast<std::string*>(mText) = text;
}

@end

@implementation NSCharacterSet

+ (id)characterSetWithCharactersInString:(NSString*)string {
  NSMutableCharacterSet* set = [[[NSMutableCharacterSet alloc] init] autorelease];
  [set addCharactersInString:string];
  return set;
}

- (id)init {
  self = [super init];
  mMembers = new std::set<uint32_t>();
  return self;
}

- (void)dealloc {
  delete static_cast<std::set<uint32_t>*>(mMembers);
  [super dealloc];
}

- (BOOL)characterIsMember:(unichar)character {
  return [self hasCodePoint:character];
}

- (BOOL)hasCodePoint:(uint32_t)code {
  const bool in = static_cast<std::set<uint32_t>*>(mMembers)->count(code) != 0;
  return in != (mInverted != NO) ? YES : NO;
}

- (NSCharacterSet*)invertedSet {
  NSCharacterSet* inverted = [[[NSCharacterSet alloc] init] autorelease];
  *static_cast<std::set<uint32_t>*>(inverted->mMembers) = *static_cast<std::set<uint32_t>*>(mMembers);
  inverted->mInverted = !mInverted;
  return inverted;
}

@end

@implementation NSMutableCharacterSet

- (void)addCharactersInString:(NSString*)string {
  std::set<uint32_t>* members = static_cast<std::set<uint32_t>*>(mMembers);
  const char* p = Bytes(string);
  while (const uint32_t code = MacText::NextCodePoint(&p)) {
    if (mInverted) {
      members->erase(code);
    } else {
      members->insert(code);
    }
  }
}

@end

@implementation NSFormatter

- (NSString*)stringForObjectValue:(id)object {
  (void)object;
  return nil;
}

- (BOOL)getObjectValue:(id*)object forString:(NSString*)string errorDescription:(NSString**)error {
  (void)object;
  (void)string;
  (void)error;
  return NO;
}

- (BOOL)isPartialStringValid:(NSString*)partialString
            newEditingString:(NSString**)newString
            errorDescription:(NSString**)error {
  (void)partialString;
  (void)newString;
  (void)error;
  return YES;
}

@end

@implementation NSNotification

+ (id)notificationWithName:(NSString*)name object:(id)object {
  NSNotification* note = [[[self alloc] init] autorelease];
  note->mName = [name retain];
  note->mObject = [object retain];
  return note;
}

- (void)dealloc {
  [mName release];
  [mObject release];
  [super dealloc];
}

- (NSString*)name {
  return mName;
}

- (id)object {
  return mObject;
}

@end
