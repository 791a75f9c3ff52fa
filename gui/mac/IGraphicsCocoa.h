#pragma once
// The editor's Cocoa view, and the borderless child window that carries it over a Carbon host
// window. So far only what the engine calls: the view has no timer, events or text entry yet.
// Objective-C++ only.
#include <Cocoa/Cocoa.h>

#include "IGraphicsStructs.h"

class IControl;
class IGraphics;
class IGraphicsMac;
class IParam;
class IPopupMenu;

@class NSTimer;

// An editor rectangle in the view's coordinates, whose origin is at the bottom left.
NSRect ToNSRect(IGraphics* graphics, const IRECT* rect);

@interface IGraphicsCocoa_vVexlora3_rtas : NSView {
 @public
  IGraphicsMac* mGraphics;  // the engine shown; cleared when the view is detached
  NSTimer* mTimer;
}
- (id)initWithIGraphics:(IGraphicsMac*)graphics;
- (void)killTimer;
- (void)UpdateFPS:(int)fps;
- (void)registerToolTip:(IRECT*)rect;
- (IPopupMenu*)createIPopupMenu:(IPopupMenu*)menu:(NSRect)rect;
- (void)createTextEntry:(IControl*)control:(IParam*)param:(IText*)text:(const char*)str:(NSRect)areaRect;
- (void)endUserInput;
@end

@interface CustomCocoaWindow_vVexlora3_rtas : NSWindow
@end
