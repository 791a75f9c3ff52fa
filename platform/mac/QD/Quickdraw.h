#pragma once
// QuickDraw as Carbon keeps it: a window's graphics port with its bounds, regions, and the
// CoreGraphics context over a port. Ports belong to the windows of the window world.
#include "CoreGraphics/CoreGraphics.h"
#include "MacTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef struct OpaqueRgnHandle* RgnHandle;

// The window's port; null for a window that is not there.
CGrafPtr GetWindowPort(WindowRef window);
// The window a port belongs to; null for a null or unknown port.
WindowRef GetWindowFromPort(CGrafPtr port);
// The port's rectangle in its local coordinates: the window's content, its top-left corner at
// the port's origin ((0, 0) until moved). A null or unknown port gives the empty rectangle.
Rect* GetPortBounds(CGrafPtr port, Rect* bounds);
// Moves the port's origin: local coordinates become those of bounds, whose size is the
// content's (only its top-left corner is taken).
void SetPortBounds(CGrafPtr port, const Rect* bounds);

// Regions here are rectangles.
RgnHandle NewRgn(void);
void DisposeRgn(RgnHandle region);
void RectRgn(RgnHandle region, const Rect* rect);
void SetRectRgn(RgnHandle region, short left, short top, short right, short bottom);
Rect* GetRegionBounds(RgnHandle region, Rect* bounds);

// A context over the port's pixels: user space in points with the origin at the bottom left
// of the port, y upwards. It must be ended with QDEndCGContext, which clears *context.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);

#ifdef __cplusplus
}
#endif
