// Cells, controls and text fields; fonts, colours and the screen.
#include <algorithm>
#include <string>

#include "AppKit/AppKit.h"
#include "CocoaInternal.h"
#include "FoundationInternal.h"
#include "MacWorld.h"

NSString* const NSControlTextDidEndEditingNotification = @"NSControlTextDidEndEditingNotification";

namespace {

std::string Text(NSString* s) {
  const char* text = [s UTF8String];
  return text ? text : "";
}

NSString* String(const std::string& text) { return [NSString stringWithUTF8String:text.c_str()]; }

CGFloat Unit(CGFloat v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

}  // namespace

@implementation NSCell

- (void)setLineBreakMode:(NSLineBreakMode)mode {
  mLineBreakMode = mode;
}

- (NSLineBreakMode)lineBreakMode {
  return mLineBreakMode;
}

@end

@implementation NSControl

- (id)initWithFrame:(NSRect)frame {
  self = [super initWithFrame:frame];
  mCell = [[NSCell alloc] init];
  mStringValue = [@"" retain];
  return self;
}

- (void)dealloc {
  [mCell release];
  [mFont release];
  [mFormatter release];
  [mStringValue release];
  [super dealloc];
}

- (NSCell*)cell {
  return mCell;
}

- (void)setFont:(NSFont*)font {
  [font retain];
  [mFont release];
  mFont = font;
}

- (NSFont*)font {
  return mFont;
}

- (void)setAlignment:(NSTextAlignment)alignment {
  mAlignment = alignment;
}

- (NSTextAlignment)alignment {
  return mAlignment;
}

- (void)setFormatter:(NSFormatter*)formatter {
  [formatter retain];
  [mFormatter release];
  mFormatter = formatter;
}

- (NSFormatter*)formatter {
  return mFormatter;
}

// The text shown for a string: with a formatter, what it makes of the object it finds in it;
// the string itself when the formatter finds none.
- (NSString*)formatted:(NSString*)string {
  if (!mFormatter) return string;
  id object = nil;
  if (![mFormatter getObjectValue:&object forString:string errorDescription:nullptr]) return string;
  NSString* shown = [mFormatter stringForObjectValue:object];
  return shown ? shown : @"";
}

- (void)setStringValue:(NSString*)string {
  NSString* shown = [[self formatted:string ? string : @""] retain];
  [mStringValue release];
  mStringValue = shown;
}

- (NSString*)stringValue {
  return mStringValue;
}

@end

@implementation NSTextField

- (id)initWithFrame:(NSRect)frame {
  self = [super initWithFrame:frame];
  mBordered = YES;
  return self;
}

- (void)dealloc {
  [mTextColor release];
  [mBackgroundColor release];
  [super dealloc];
}

- (void)setTextColor:(NSColor*)color {
  [color retain];
  [mTextColor release];
  mTextColor = color;
}

- (NSColor*)textColor {
  return mTextColor;
}

- (void)setBackgroundColor:(NSColor*)color {
  [color retain];
  [mBackgroundColor release];
  mBackgroundColor = color;
}

- (NSColor*)backgroundColor {
  return mBackgroundColor;
}

- (void)setBordered:(BOOL)flag {
  mBordered = flag;
}

- (BOOL)isBordered {
  return mBordered;
}

- (void)setAllowsEditingTextAttributes:(BOOL)flag {
  mAllowsEditingTextAttributes = flag;
}

- (BOOL)allowsEditingTextAttributes {
  return mAllowsEditingTextAttributes;
}

- (void)setFocusRingType:(NSFocusRingType)type {
  mFocusRingType = type;
}

- (NSFocusRingType)focusRingType {
  return mFocusRingType;
}

- (void)setDelegate:(id)delegate {
  mDelegate = delegate;
}

- (id)delegate {
  return mDelegate;
}

- (BOOL)isEditing {
  return mEditing;
}

- (BOOL)acceptsFirstResponder {
  return YES;
}

- (BOOL)becomeFirstResponder {
  mEditing = YES;
  mSelectionStart = 0;
  mSelectionLength = [mStringValue length];
  return YES;
}

// Editing ends: the text goes through the formatter and the delegate is told.
- (void)endEditing {
  if (!mEditing) return;
  mEditing = NO;
  [self retain];  // the delegate may take the field away
  [self setStringValue:mStringValue];
  if ([mDelegate respondsToSelector:@selector(controlTextDidEndEditing:)]) {
    [mDelegate controlTextDidEndEditing:[NSNotification notificationWithName:NSControlTextDidEndEditingNotification
                                                                      object:self]];
  }
  [self release];
}

- (BOOL)resignFirstResponder {
  [self endEditing];
  return YES;
}

// The edit that replaces the selection (and, when it is empty and backspace is pressed, the
// character before it) with the text, if the formatter takes the result.
- (void)replaceSelectionWith:(std::string)inserted backspace:(BOOL)backspace {
  const std::string text = Text(mStringValue);
  NSUInteger start = mSelectionStart;
  NSUInteger length = mSelectionLength;
  if (backspace && length == 0) {
    if (start == 0) return;
    const NSUInteger before = start - 1;
    // A surrogate pair goes as one character.
    const unichar low = [mStringValue characterAtIndex:before];
    start = before > 0 && low >= 0xDC00 && low < 0xE000 ? before - 1 : before;
    length = mSelectionStart - start;
  }
  const size_t from = MacText::ByteOffset(text.c_str(), start);
  const size_t to = MacText::ByteOffset(text.c_str(), start + length);
  NSString* proposed = String(text.substr(0, from) + inserted + text.substr(to));
  if (!proposed) return;
  NSString* replacement = nil;
  if (mFormatter && ![mFormatter isPartialStringValid:proposed
                                     newEditingString:&replacement
                                     errorDescription:nullptr]) {
    MacWorldInternal::NoteEditRefused();
    if (!replacement) return;
    proposed = replacement;
    start = [proposed length];
    inserted.clear();
  }
  [proposed retain];
  [mStringValue release];
  mStringValue = proposed;
  mSelectionStart = std::min<NSUInteger>(start + MacText::UTF16Length(inserted.c_str()), [mStringValue length]);
  mSelectionLength = 0;
}

- (void)keyDown:(NSEvent*)event {
  if ([[self window] firstResponder] != self) {
    [super keyDown:event];
    return;
  }
  mEditing = YES;
  const std::string typed = Text([event characters]);
  if (typed == "\r" || typed == "\x03" || typed == "\t") {
    [self endEditing];
  } else if (typed == "\x7f" || typed == "\b") {
    [self replaceSelectionWith:"" backspace:YES];
  } else if (!typed.empty() && static_cast<unsigned char>(typed[0]) >= 0x20) {
    [self replaceSelectionWith:typed backspace:NO];
  }
}

@end

@implementation NSFont

+ (NSFont*)fontWithName:(NSString*)name size:(CGFloat)size {
  if (![name length] || !(size > 0.0)) return nil;
  NSFont* font = [[[self alloc] init] autorelease];
  font->mName = [name retain];
  font->mSize = size;
  return font;
}

- (void)dealloc {
  [mName release];
  [super dealloc];
}

- (NSString*)fontName {
  return mName;
}

- (CGFloat)pointSize {
  return mSize;
}

@end

@implementation NSColor

+ (NSColor*)colorWithCalibratedRed:(CGFloat)red green:(CGFloat)green blue:(CGFloat)blue alpha:(CGFloat)alpha {
  NSColor* color = [[[self alloc] init] autorelease];
  color->mRed = Unit(red);
  color->mGreen = Unit(green);
  color->mBlue = Unit(blue);
  color->mAlpha = Unit(alpha);
  return color;
}

- (CGFloat)redComponent {
  return mRed;
}

- (CGFloat)greenComponent {
  return mGreen;
}

- (CGFloat)blueComponent {
  return mBlue;
}

- (CGFloat)alphaComponent {
  return mAlpha;
}

@end

@implementation NSScreen

+ (NSScreen*)mainScreen {
  static NSScreen* screen = [[NSScreen alloc] init];  // lives to the end of the process
  return screen;
}

- (NSRect)frame {
  const CGDirectDisplayID display = CGMainDisplayID();
  return NSMakeRect(0.0, 0.0, CGDisplayPixelsWide(display), CGDisplayPixelsHigh(display));
}

- (CGFloat)backingScaleFactor {
  return MacWorldInternal::BackingScaleFactor();
}

// The backing scale came with 10.7.
- (BOOL)respondsToSelector:(SEL)aSelector {
  if (sel_isEqual(aSelector, @selector(backingScaleFactor)) && MacWorldInternal::SystemVersion() < 0x1070) return NO;
  return [super respondsToSelector:aSelector];
}

@end
