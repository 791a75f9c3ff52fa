#include "IGraphicsCocoa.h"

#include <Carbon/Carbon.h>
#include <cmath>
#include <cstdio>
#include <string>

#include "EditorKeys.h"
#include "IGraphicsMac.h"
#include "IParam.h"

NSRect ToNSRect(IGraphics* graphics, const IRECT* rect) {
  // In floating point: an edge near the int limits does not overflow.
  const double l = rect->L, t = rect->T, r = rect->R, b = rect->B;
  return NSMakeRect(l, graphics->GetHeight() - b - 1.0, r - l + 1.0, b - t + 1.0);
}

IRECT ToIRECT(IGraphics* graphics, const NSRect* rect) {
  // Whole points first, the edges then in floating point: no edge overflows.
  const double x = std::trunc(rect->origin.x);
  const double y = std::trunc(rect->origin.y);
  const double w = std::trunc(rect->size.width);
  const double h = std::trunc(rect->size.height);
  const double height = graphics->GetHeight();
  return IRECT(TruncToInt(x), TruncToInt(height - (y + h)), TruncToInt(x + w), TruncToInt(height - y));
}

namespace {

// The primary button, the wheel and moves carry L, and the command key as R; the secondary
// button carries R alone.
IMouseMod MouseMod(NSEvent* event, bool secondary) {
  const NSUInteger flags = [event modifierFlags];
  return IMouseMod(!secondary, secondary || (flags & NSCommandKeyMask), flags & NSShiftKeyMask,
                   flags & NSControlKeyMask, flags & NSAlternateKeyMask);
}

NSColor* ToNSColor(const IColor& c) {
  return [NSColor colorWithCalibratedRed:c.R / 255.0 green:c.G / 255.0 blue:c.B / 255.0 alpha:c.A / 255.0];
}

// The key last given back to the host application. A key is given back once: when it comes
// back unhandled it goes no further, so a key no window takes cannot circle for ever.
NSEvent* gRepostedKey = nil;

// The characters a typed value of the parameter's kind may hold; none for other kinds.
const char* AcceptedCharacters(const IParam* param) {
  switch (param->mKind) {
    case PARAM_KIND_DOUBLE:
      return "0123456789.-+";
    case PARAM_KIND_BOOL:
    case PARAM_KIND_INT:
    case PARAM_KIND_ENUM:
      return "0123456789-+";
    default:
      return "";
  }
}

}  // namespace

@implementation IGraphicsCocoa_vVexlora3_rtas

- (id)init {
  self = [super init];
  mGraphics = nullptr;
  mTimer = nil;
  mPrevX = mPrevY = 0;
  return self;
}

// The repeating frame timer on the current run loop, in every common mode.
- (void)startTimer:(int)fps {
  mTimer = [NSTimer timerWithTimeInterval:1.0 / fps target:self selector:@selector(onTimer:) userInfo:nil repeats:YES];
  [[NSRunLoop currentRunLoop] addTimer:mTimer forMode:NSRunLoopCommonModes];
}

- (id)initWithIGraphics:(IGraphicsMac*)graphics {
  self = [super initWithFrame:NSMakeRect(0.0, 0.0, graphics->GetWidth(), graphics->GetHeight())];
  if (!self) return nil;
  mGraphics = graphics;
  [self startTimer:graphics->FPS()];
  return self;
}

- (BOOL)isOpaque {
  return mGraphics ? YES : NO;
}

- (BOOL)acceptsFirstResponder {
  return YES;
}

- (BOOL)acceptsFirstMouse:(NSEvent*)event {
  (void)event;
  return YES;
}

- (void)viewDidMoveToWindow {
  NSWindow* window = [self window];
  if (!window) return;
  [window makeFirstResponder:self];
  [window setAcceptsMouseMovedEvents:YES];
}

- (void)drawRect:(NSRect)rect {
  if (!mGraphics) return;
  IRECT r = ToIRECT(mGraphics, &rect);
  mGraphics->Draw(&r);
}

- (void)onTimer:(NSTimer*)timer {
  if (timer != mTimer || !mGraphics) return;
  IGraphicsMac* graphics = mGraphics;
  [self retain];
  IRECT r;
  const bool dirty = graphics->IsDirty(&r);
  // The plug-in's idle handler may have resized the editor, which closes this view: then
  // nothing of it is touched.
  if (dirty && mGraphics == graphics && graphics->GetWindow() == self) {
    [self setNeedsDisplayInRect:ToNSRect(graphics, &r)];
  }
  [self release];
}

- (void)getMouseXY:(NSEvent*)event x:(int*)pX y:(int*)pY {
  if (!mGraphics) return;
  const NSPoint p = [self convertPoint:[event locationInWindow] fromView:nil];
  mPrevX = TruncToInt(std::trunc(p.x) - 2.0);
  mPrevY = TruncToInt(mGraphics->GetHeight() - std::trunc(p.y) - 3.0);
  *pX = mPrevX;
  *pY = mPrevY;
}

// The automation click goes to the Carbon window behind the child window this view is in;
// with no such window or no Carbon event to send it is dropped.
- (void)forwardToHost:(NSEvent*)event {
  WindowRef host = static_cast<WindowRef>([[[self window] parentWindow] windowRef]);
  EventRef carbonEvent = static_cast<EventRef>(const_cast<void*>([event eventRef]));
  if (host && carbonEvent) SendEventToEventTarget(carbonEvent, GetWindowEventTarget(host));
}

// The engine, with the event's editor point and modifiers; null without an engine.
- (IGraphicsMac*)engineFor:(NSEvent*)event x:(int*)x y:(int*)y mod:(IMouseMod*)mod secondary:(bool)secondary {
  if (!mGraphics) return nullptr;
  [self getMouseXY:event x:x y:y];
  *mod = MouseMod(event, secondary);
  return mGraphics;
}

- (void)mouseDown:(NSEvent*)event {
  int x, y;
  IMouseMod mod;
  IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:false];
  if (!graphics) return;
  const NSUInteger flags = [event modifierFlags];
  if ((flags & NSCommandKeyMask) && (flags & NSControlKeyMask) && graphics->GetParamIdxForPTAutomation(x, y) >= 0) {
    [self forwardToHost:event];
  } else if ([event clickCount] < 2) {
    graphics->OnMouseDown(x, y, &mod);
  } else {
    graphics->OnMouseDblClick(x, y, &mod);
  }
}

- (void)mouseUp:(NSEvent*)event {
  int x, y;
  IMouseMod mod;
  if (IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:false])
    graphics->OnMouseUp(x, y, &mod);
}

- (void)mouseDragged:(NSEvent*)event {
  int x, y;
  IMouseMod mod;
  IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:false];
  if (graphics && !mTextFieldView) graphics->OnMouseDrag(x, y, &mod);
}

- (void)rightMouseDown:(NSEvent*)event {
  int x, y;
  IMouseMod mod;
  if (IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:true]) {
    graphics->OnMouseDown(x, y, &mod);
  }
}

- (void)rightMouseUp:(NSEvent*)event {
  int x, y;
  IMouseMod mod;
  if (IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:true])
    graphics->OnMouseUp(x, y, &mod);
}

- (void)rightMouseDragged:(NSEvent*)event {
  int x, y;
  IMouseMod mod;
  IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:true];
  if (graphics && !mTextFieldView) graphics->OnMouseDrag(x, y, &mod);
}

- (void)mouseMoved:(NSEvent*)event {
  int x, y;
  IMouseMod mod;
  if (IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:false]) {
    graphics->OnMouseOver(x, y, &mod);
  }
}

- (void)scrollWheel:(NSEvent*)event {
  if (!mGraphics) return;
  [self endUserInput];
  int x, y;
  IMouseMod mod;
  IGraphicsMac* graphics = [self engineFor:event x:&x y:&y mod:&mod secondary:false];
  // Fractions of a step are cut off; a delta beyond the int range keeps its sign, NaN is none.
  float delta = static_cast<float>([event deltaY]);
  if (delta == 0.0f) delta = static_cast<float>([event deltaX]);
  graphics->OnMouseWheel(x, y, &mod, TruncToInt(delta));
}

- (void)keyDown:(NSEvent*)event {
  if (!mGraphics) return;
  NSString* characters = [event charactersIgnoringModifiers];
  if ([characters length] != 1) return;
  const unichar c = [characters characterAtIndex:0];
  // A character beyond ASCII maps by its key alone.
  const int key = EditorKey([event keyCode], c < 0x80 ? static_cast<char>(c) : '\0');
  NSWindow* own = [self window];
  if (key >= 0 && mGraphics->OnKeyDown(mPrevX, mPrevY, key)) return;

  // Not taken: the host application's main window gets the key, unless that is this view's
  // own window or the key has been given back once already.
  NSEvent* current = [NSApp currentEvent];
  NSWindow* main = [NSApp mainWindow];
  if (!current || current == gRepostedKey || !main || main == own) return;
  [main makeKeyWindow];
  [current retain];
  [gRepostedKey release];
  gRepostedKey = current;
  [NSApp postEvent:current atStart:YES];
}

- (void)killTimer {
  [mTimer invalidate];
  mTimer = nil;
}

- (void)removeFromSuperview {
  [self retain];  // closing the engine lets go of its reference
  [self endUserInput];
  if (mGraphics) {
    // Cleared first: the engine's close sends no removeFromSuperview back.
    IGraphicsMac* graphics = mGraphics;
    mGraphics = nullptr;
    graphics->CloseWindow();
  }
  [super removeFromSuperview];
  [self release];
}

- (IPopupMenu*)createIPopupMenu:(IPopupMenu*)menu:(NSRect)rect {
  if (!menu) return nullptr;
  IGraphicsMenuRcvr_vVexlora3_rtas* receiver =
      [[[IGraphicsMenuRcvr_vVexlora3_rtas alloc] initWithFrame:rect] autorelease];
  IGraphicsNSMenu_vVexlora3_rtas* nsMenu =
      [[[IGraphicsNSMenu_vVexlora3_rtas alloc] initWithIPopupMenuAndReciever:(menu):receiver] autorelease];

  // Four points below the control's bottom edge, in window points.
  NSPoint location = [self convertPointToBase:NSMakePoint(rect.origin.x, rect.origin.y - 4)];
  NSWindow* window = [self window];
  NSScreen* screen = [window screen];
  CGFloat scale = 1.0;
  if ([screen respondsToSelector:@selector(backingScaleFactor)]) scale = [screen backingScaleFactor];
  if (scale > 0.0) {
    location.x /= scale;
    location.y /= scale;
  }
  NSEvent* event = [NSEvent otherEventWithType:NSApplicationDefined
                                      location:location
                                 modifierFlags:15
                                     timestamp:0
                                  windowNumber:[window windowNumber]
                                       context:[NSGraphicsContext currentContext]
                                       subtype:0
                                         data1:0
                                         data2:0];
  [NSMenu popUpContextMenu:nsMenu withEvent:event forView:receiver];

  NSMenuItem* item = [receiver MenuItem];
  NSMenu* chosenIn = [item menu];
  if (![chosenIn isKindOfClass:[IGraphicsNSMenu_vVexlora3_rtas class]]) return nullptr;
  IPopupMenu* model = [static_cast<IGraphicsNSMenu_vVexlora3_rtas*>(chosenIn) AssociatedIPopupMenu];
  const NSInteger index = [chosenIn indexOfItem:item];
  if (!model || index < 0) return nullptr;
  model->SetChosenItemIdx(static_cast<int>(index));
  return model;
}

- (void)createTextEntry:(IControl*)control:(IParam*)param:(IText*)text:(const char*)str:(NSRect)areaRect {
  if (!control || !text || mTextFieldView) return;
  mTextFieldView = [[NSTextField alloc] initWithFrame:areaRect];

  // Nine tenths of the style's size, whole points.
  NSFont* font = [NSFont fontWithName:ToNSString(text->mFont)
                                 size:static_cast<float>(static_cast<int>(text->mSize * 0.9))];
  if (font) [mTextFieldView setFont:font];
  switch (text->mAlign) {
    case 0:
      [mTextFieldView setAlignment:NSLeftTextAlignment];
      break;
    case 1:
      [mTextFieldView setAlignment:NSCenterTextAlignment];
      break;
    case 2:
      [mTextFieldView setAlignment:NSRightTextAlignment];
      break;
    default:
      break;
  }
  if (param) {
    NSMutableCharacterSet* accepted = [[NSMutableCharacterSet alloc] init];
    [accepted addCharactersInString:ToNSString(AcceptedCharacters(param))];
    CocoaFormatter_vVexlora3_rtas* formatter = [[[CocoaFormatter_vVexlora3_rtas alloc] init] autorelease];
    [formatter setAcceptableCharacterSet:accepted];
    [formatter setMaximumLength:control->GetTextEntryLength()];
    [mTextFieldView setFormatter:formatter];
    [accepted release];
  }
  [[mTextFieldView cell] setLineBreakMode:NSLineBreakByTruncatingTail];
  [mTextFieldView setAllowsEditingTextAttributes:NO];
  [mTextFieldView setTextColor:ToNSColor(text->mTextEntryFGColor)];
  [mTextFieldView setBackgroundColor:ToNSColor(text->mTextEntryBGColor)];
  NSString* value = ToNSString(str ? str : "");
  [mTextFieldView setStringValue:value ? value : @""];
  [mTextFieldView setBordered:NO];
  [mTextFieldView setFocusRingType:NSFocusRingTypeNone];
  [mTextFieldView setDelegate:self];

  [self addSubview:mTextFieldView];
  NSWindow* window = [self window];
  [window makeKeyAndOrderFront:nil];
  [window makeFirstResponder:mTextFieldView];
  mEdParam = param;
  mEdControl = control;
}

- (void)controlTextDidEndEditing:(NSNotification*)notification {
  if (!mTextFieldView || [notification object] != mTextFieldView) return;
  [self retain];  // handing the text on may close the editor
  const char* typed = [[mTextFieldView stringValue] UTF8String];
  const std::string text = typed ? typed : "";
  if (mGraphics && mEdParam) {
    mGraphics->SetFromStringAfterPrompt(mEdControl, mEdParam, text.c_str());
  } else if (mGraphics) {
    mEdControl->TextFromTextEntry(text.c_str());
  }
  [self endUserInput];
  [self setNeedsDisplay:YES];
  [self release];
}

- (void)endUserInput {
  NSTextField* field = mTextFieldView;
  if (!field) return;
  mTextFieldView = nil;
  mEdControl = nullptr;
  mEdParam = nullptr;
  [field setDelegate:nil];
  [field removeFromSuperview];
  [[self window] makeFirstResponder:self];
  [field release];
}

- (void)UpdateFPS:(int)fps {
  // A detached view runs no timer; a rate below one frame a second is refused.
  if (!mGraphics || fps < 1) return;
  [self killTimer];
  [self startTimer:fps];
  mGraphics->SetFPS(fps);
}

- (void)registerToolTip:(IRECT*)rect {
  if (!mGraphics || !rect) return;
  [self addToolTipRect:ToNSRect(mGraphics, rect) owner:self userData:nullptr];
}

- (NSString*)view:(NSView*)view stringForToolTip:(NSToolTipTag)tag point:(NSPoint)point userData:(void*)data {
  (void)view;
  (void)tag;
  (void)point;
  (void)data;
  if (!mGraphics) return @"";
  IControl* control = mGraphics->GetControl(mGraphics->mMouseOver);
  const char* tip = control ? control->GetTooltip() : nullptr;
  NSString* text = tip && *tip ? ToNSString(tip) : nil;
  return text ? text : @"";
}

@end

@implementation IGraphicsMenuRcvr_vVexlora3_rtas

- (void)OnMenuSelection:(id)sender {
  nsMenuItem = sender;
}

- (NSMenuItem*)MenuItem {
  return nsMenuItem;
}

@end

@implementation IGraphicsNSMenu_vVexlora3_rtas

- (id)initWithIPopupMenuAndReciever:(IPopupMenu*)menu:(NSView*)receiver {
  self = [super initWithTitle:@""];
  if (!self) return nil;
  [self setAutoenablesItems:NO];
  for (int i = 0; i < menu->GetNItems(); ++i) {
    IPopupMenuItem* item = menu->GetItem(i);
    // A text that is not UTF-8 shows as an empty title and keeps its place.
    NSString* text = ToNSString(item->GetText());
    NSMutableString* title = [[(text ? text : @"") mutableCopy] autorelease];
    static const char* const kPrefixes[] = {nullptr, "%1d: ", "%02d: ", "%03d: "};
    if (menu->GetPrefix() > 0 && menu->GetPrefix() < 4) {
      char number[16];
      snprintf(number, sizeof(number), kPrefixes[menu->GetPrefix()], i + 1);
      [title insertString:ToNSString(number) atIndex:0];
    }
    if (item->GetSubmenu()) {
      NSMenuItem* added = [self addItemWithTitle:title action:nullptr keyEquivalent:@""];
      IGraphicsNSMenu_vVexlora3_rtas* submenu =
          [[IGraphicsNSMenu_vVexlora3_rtas alloc] initWithIPopupMenuAndReciever:item->GetSubmenu():receiver];
      [self setSubmenu:submenu forItem:added];
      [submenu release];
    } else if (item->GetIsSeparator()) {
      [self addItem:[NSMenuItem separatorItem]];
    } else {
      NSMenuItem* added = [self addItemWithTitle:title action:@selector(OnMenuSelection:) keyEquivalent:@""];
      if (item->GetIsTitle()) [added setIndentationLevel:1];
      [added setState:item->GetChecked() ? NSOnState : NSOffState];
      [added setEnabled:item->GetEnabled() ? YES : NO];
    }
  }
  mIPopupMenu = menu;
  return self;
}

- (IPopupMenu*)AssociatedIPopupMenu {
  return mIPopupMenu;
}

@end

@implementation CocoaFormatter_vVexlora3_rtas

- (void)dealloc {
  [filterCharacterSet release];
  [super dealloc];
}

- (void)setAcceptableCharacterSet:(NSCharacterSet*)set {
  [set retain];
  [filterCharacterSet release];
  filterCharacterSet = set;
}

- (void)setMaximumLength:(int)length {
  maxLength = length;
}

- (void)setMaximumValue:(int)value {
  maxValue = value;
}

- (BOOL)isPartialStringValid:(NSString*)partialString
            newEditingString:(NSString**)newString
            errorDescription:(NSString**)error {
  (void)newString;
  (void)error;
  if (filterCharacterSet &&
      [partialString rangeOfCharacterFromSet:[filterCharacterSet invertedSet]].location != NSNotFound) {
    return NO;
  }
  if (maxLength && static_cast<long>([partialString length]) > maxLength) return NO;
  if (maxValue && [partialString intValue] > maxValue) return NO;
  return YES;
}

- (NSString*)stringForObjectValue:(id)object {
  return [object isKindOfClass:[NSString class]] ? object : nil;
}

- (BOOL)getObjectValue:(id*)object forString:(NSString*)string errorDescription:(NSString**)error {
  (void)error;
  if (object && string) *object = [NSString stringWithString:string];
  return YES;
}

@end

@implementation CustomCocoaWindow_vVexlora3_rtas

- (BOOL)canBecomeKeyWindow {
  return YES;
}

@end
