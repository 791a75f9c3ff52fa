#pragma once
// CoreGraphics as the editor layer calls it: geometry, colour spaces, images over the caller's
// pixels, window contexts with a transform and a clip, and the main display's cursor.
// Contexts come from the window world (MacWorld.h): drawing lands in a window's pixels.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double CGFloat;

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
typedef struct CGPoint CGPoint;

struct CGSize {
  CGFloat width;
  CGFloat height;
};
typedef struct CGSize CGSize;

struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef struct CGRect CGRect;

// x' = a x + c y + tx, y' = b x + d y + ty
struct CGAffineTransform {
  CGFloat a, b, c, d, tx, ty;
};
typedef struct CGAffineTransform CGAffineTransform;

CGPoint CGPointMake(CGFloat x, CGFloat y);
CGSize CGSizeMake(CGFloat width, CGFloat height);
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height);

typedef struct CGContext* CGContextRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGImage* CGImageRef;
typedef struct CGDataProvider* CGDataProviderRef;

typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);

typedef uint32_t CGBitmapInfo;
enum {
  kCGImageAlphaNone = 0,
  kCGImageAlphaPremultipliedLast = 1,
  kCGImageAlphaPremultipliedFirst = 2,
  kCGImageAlphaLast = 3,
  kCGImageAlphaFirst = 4,
  kCGImageAlphaNoneSkipLast = 5,
  kCGImageAlphaNoneSkipFirst = 6,
};

typedef int32_t CGColorRenderingIntent;
enum {
  kCGRenderingIntentDefault = 0,
};

typedef int32_t CGError;
enum {
  kCGErrorSuccess = 0,
  kCGErrorFailure = 1000,
};

typedef uint32_t CGDirectDisplayID;

// Colour spaces, counted: the last release frees one.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
// Over a display profile (a CMProfileRef); null for a null profile.
CGColorSpaceRef CGColorSpaceCreateWithPlatformColorSpace(const void* platformColorSpaceReference);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);

// A provider over data that stays the caller's; releaseData (may be null) is called when the
// provider goes.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);

// An image over the provider's bytes, which it keeps (and retains) without copying. Only
// 8 bits per component in 32-bit pixels with alpha info kCGImageAlphaNoneSkipFirst, in the
// default (big-endian) byte order, are known here; anything else, a null provider or one too
// short for the rows gives null.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                         CGColorSpaceRef space, CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
                         const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);

// Contexts. Device space is the window's pixels with the origin at the bottom left; user space
// starts as the window's points (device scale applied), bottom-left or top-left origin as the
// window system hands the context out.
CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);
void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
CGAffineTransform CGContextGetCTM(CGContextRef context);
CGSize CGContextConvertSizeToDeviceSpace(CGContextRef context, CGSize size);
// Narrows the clip to rect (in user space).
void CGContextClipToRect(CGContextRef context, CGRect rect);
// Draws the image upright into rect (in user space), within the clip; nearest-pixel scaling.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);

// The main display and its cursor. Hiding and showing nest like the system's: the cursor shows
// again when every hide has been matched.
CGDirectDisplayID CGMainDisplayID(void);
size_t CGDisplayPixelsWide(CGDirectDisplayID display);
size_t CGDisplayPixelsHigh(CGDirectDisplayID display);
CGError CGDisplayHideCursor(CGDirectDisplayID display);
CGError CGDisplayShowCursor(CGDirectDisplayID display);
// point in global display coordinates, origin at the top left
CGError CGDisplayMoveCursorToPoint(CGDirectDisplayID display, CGPoint point);

#ifdef __cplusplus
}
#endif
