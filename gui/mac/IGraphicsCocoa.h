#pragma once
// The editor's Cocoa view and its helpers: the view turns AppKit's events into engine calls
// (bottom-left origin turned into the editor's top-left one), runs the frame timer, pops up
// menus built from the engine's menu models and opens a text field for typed values; the
// borderless child window carries it over a Carbon host window. Objective-C++ only.
#include <Cocoa/Cocoa.h>

#include "IGraphicsStructs.h"

class IControl;
class IGraphics;
class IGraphicsMac;
class IParam;
class IPopupMenu;

// An editor rectangle in the view's coordinates, whose origin is at the bottom left.
NSRect ToNSRect(IGraphics* graphics, const IRECT* rect);
// A rectangle of the view (one drawRect: is asked to draw) in editor coordinates.
IRECT ToIRECT(IGraphics* graphics, const NSRect* rect);

@interface IGraphicsCocoa_vVexlora3_rtas : NSView {
 @public
  NSTimer* mTimer;              // the frame timer; the run loop holds it
  NSTextField* mTextFieldView;  // the open text field, one reference held; nil when none
  IControl* mEdControl;         // what the text field edits
  IParam* mEdParam;             // its parameter; nil: the control takes the text
  int mPrevX;                   // the editor point of the last mouse event
  int mPrevY;
  IGraphicsMac* mGraphics;  // the engine shown; cleared when the view is detached
}
- (id)initWithIGraphics:(IGraphicsMac*)graphics;
- (void)onTimer:(NSTimer*)timer;
// The event's editor point, also kept as the last mouse position; nothing without an engine.
- (void)getMouseXY:(NSEvent*)event x:(int*)pX y:(int*)pY;
- (void)killTimer;
// Besides leaving the superview, closes the engine's side (once: the engine's own close
// clears mGraphics first).
- (void)removeFromSuperview;
// The model of the (sub)menu chosen from, with its chosen index set; nil when nothing was.
- (IPopupMenu*)createIPopupMenu:(IPopupMenu*)menu:(NSRect)rect;
- (void)createTextEntry:(IControl*)control:(IParam*)param:(IText*)text:(const char*)str:(NSRect)areaRect;
// Closes an open text field; its text is dropped.
- (void)endUserInput;
- (void)UpdateFPS:(int)fps;
- (void)registerToolTip:(IRECT*)rect;
@end

// Keeps the chosen item of a popup: the menu's items send it their action.
@interface IGraphicsMenuRcvr_vVexlora3_rtas : NSView {
  NSMenuItem* nsMenuItem;  // the chosen item; nil until one is chosen
}
- (void)OnMenuSelection:(id)sender;
- (NSMenuItem*)MenuItem;
@end

// A popup menu built from an engine menu model, each submenu from its own.
@interface IGraphicsNSMenu_vVexlora3_rtas : NSMenu {
  IPopupMenu* mIPopupMenu;
}
- (id)initWithIPopupMenuAndReciever:(IPopupMenu*)menu:(NSView*)receiver;
- (IPopupMenu*)AssociatedIPopupMenu;
@end

// What may be typed into the text field.
@interface CocoaFormatter_vVexlora3_rtas : NSFormatter {
  NSCharacterSet* filterCharacterSet;  // retained; nil: no filter
  int maxLength;                       // 0: no limit
  int maxValue;                        // 0: no limit
}
- (void)setAcceptableCharacterSet:(NSCharacterSet*)set;
- (void)setMaximumLength:(int)length;
- (void)setMaximumValue:(int)value;
@end

// The borderless child window over a Carbon host window; it takes the keyboard.
@interface CustomCocoaWindow_vVexlora3_rtas : NSWindow
@end
