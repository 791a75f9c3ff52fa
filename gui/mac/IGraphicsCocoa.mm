#include "IGraphicsCocoa.h"

#include "IGraphicsMac.h"

NSRect ToNSRect(IGraphics* graphics, const IRECT* rect) {
  return NSMakeRect(rect->L, graphics->GetHeight() - rect->B - 1, rect->R - rect->L + 1, rect->B - rect->T + 1);
}

// The view's timer, events, menus, text entry and tooltips come with the Cocoa view itself;
// until then it only holds its engine and its size.
@implementation IGraphicsCocoa_vVexlora3_rtas

- (id)initWithIGraphics:(IGraphicsMac*)graphics {
  self = [super initWithFrame:NSMakeRect(0.0, 0.0, graphics->GetWidth(), graphics->GetHeight())];
  mGraphics = graphics;
  return self;
}

- (void)killTimer {
}

- (void)UpdateFPS:(int)fps {
  (void)fps;
}

- (void)registerToolTip:(IRECT*)rect {
  (void)rect;
}

- (IPopupMenu*)createIPopupMenu:(IPopupMenu*)menu:(NSRect)rect {
  (void)menu;
  (void)rect;
  return nullptr;
}

- (void)createTextEntry:(IControl*)control:(IParam*)param:(IText*)text:(const char*)str:(NSRect)areaRect {
  (void)control;
  (void)param;
  (void)text;
  (void)str;
  (void)areaRect;
}

- (void)endUserInput {
}

@end

@implementation CustomCocoaWindow_vVexlora3_rtas
@end
