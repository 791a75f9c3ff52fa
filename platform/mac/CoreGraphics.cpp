// CoreGraphics' colour spaces, providers, images and window contexts; ColorSync's display
// profile; Gestalt.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "ApplicationServices/ApplicationServices.h"
#include "MacWorld.h"

// Draws 32-bit images into a window's pixels through a context that holds a transform and a clip,
// and counts live objects so that leaks show. An image retains its colour space and provider, so
// the caller may release its own references once the image is made. Device space has its origin at
// the bottom left, while window rows run from the top, so writes turn the row number over. Drawing
// maps the target rectangle to device space, cuts it by the clip, and then either copies rows
// directly or samples pixel by pixel. The display profile and system version come from the world's
// settings.
struct CGColorSpace {
  int fRefs;
};

struct CGDataProvider {
  int fRefs;
  void* fInfo;
  const void* fData;
  size_t fSize;
  CGDataProviderReleaseDataCallback fReleaseData;
};

struct CGImage {
  int fRefs;
  size_t fWidth;
  size_t fHeight;
  size_t fBytesPerRow;
  CGBitmapInfo fBitmapInfo;
  CGColorSpaceRef fSpace;
  CGDataProviderRef fProvider;
};

namespace {

// The clip in device space.
struct DeviceRect {
  // Half open, with y growing upwards; it is empty when x1 <= x0 or y1 <= y0, which Intersect
  // yields for rectangles that do not meet.
  double x0, y0, x1, y1;
};

// Saved and restored as one, so a restore brings back the clip together with the transform.
struct GState {
  CGAffineTransform fCTM;
  DeviceRect fClip;
};

}  // namespace

struct CGContext {
  int fRefs;
  // Borrowed, not owned: the pixels must outlive the context.
  MacWindowPixels* fPixels;
  GState fState;
  std::vector<GState> fSaved;
};

struct OpaqueCMProfileRef {
  int fUnused;
};

namespace {

// Takes the bounding box of the four mapped corners, since a flip swaps top and bottom. With d =
// -2 and ty = 100, user y 10 to 15 maps to 80 and 70, and the box runs from 70 to 80.
DeviceRect ToDevice(const CGAffineTransform& m, CGRect r) {
  const double xs[2] = {r.origin.x, r.origin.x + r.size.width};
  const double ys[2] = {r.origin.y, r.origin.y + r.size.height};
  DeviceRect d = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (double x : xs) {
    for (double y : ys) {
      const double dx = m.a * x + m.c * y + m.tx;
      const double dy = m.b * x + m.d * y + m.ty;
      d.x0 = std::min(d.x0, dx);
      d.y0 = std::min(d.y0, dy);
      d.x1 = std::max(d.x1, dx);
      d.y1 = std::max(d.y1, dy);
    }
  }
  return d;
}

DeviceRect Intersect(const DeviceRect& a, const DeviceRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return {{x, y}, {width, height}}; }

namespace {

CGColorSpaceRef NewColorSpace() {
  MacObjectCounts& counts = MacWorldInternal::Counts();
  ++counts.fColorSpacesMade;
  ++counts.fColorSpacesLive;
  return new CGColorSpace{1};
}

}  // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) {
  ++MacWorldInternal::Counts().fDeviceRGBMade;
  return NewColorSpace();
}

CGColorSpaceRef CGColorSpaceCreateWithPlatformColorSpace(const void* platformColorSpaceReference) {
  if (!platformColorSpaceReference) return nullptr;
  ++MacWorldInternal::Counts().fDisplayProfileSpacesMade;
  return NewColorSpace();
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) {
  if (space) ++space->fRefs;
  return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
  // Only the release that brings the count to zero goes on to lower the live count and delete.
  if (!space || --space->fRefs > 0) return;
  --MacWorldInternal::Counts().fColorSpacesLive;
  delete space;
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
  ++MacWorldInternal::Counts().fProvidersLive;
  return new CGDataProvider{1, info, data, size, releaseData};
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) {
  if (provider) ++provider->fRefs;
  return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider) {
  if (!provider || --provider->fRefs > 0) return;
  // The callback runs once, at the last release, so the data must stay valid until both the
  // creator and any image using the provider have let go.
  if (provider->fReleaseData) provider->fReleaseData(provider->fInfo, provider->fData, provider->fSize);
  --MacWorldInternal::Counts().fProvidersLive;
  delete provider;
}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                         CGColorSpaceRef space, CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat*,
                         bool, CGColorRenderingIntent) {
  if (!provider || !space || width == 0 || height == 0) return nullptr;
  // One pixel layout is accepted, four bytes A,R,G,B with the first ignored; the row converters
  // below rely on it.
  if (bitsPerComponent != 8 || bitsPerPixel != 32 || bitmapInfo != kCGImageAlphaNoneSkipFirst) return nullptr;
  // Dividing avoids an overflow in height times bytesPerRow. The last row must be there in full:
  // with 40 bytes a row and 3 rows, 119 bytes give 2 and are refused, while 120 pass.
  if (bytesPerRow < width * 4 || provider->fSize / bytesPerRow < height || !provider->fData) return nullptr;
  ++MacWorldInternal::Counts().fImagesLive;
  return new CGImage{
      1, width, height, bytesPerRow, bitmapInfo, CGColorSpaceRetain(space), CGDataProviderRetain(provider)};
}

CGImageRef CGImageRetain(CGImageRef image) {
  if (image) ++image->fRefs;
  return image;
}

void CGImageRelease(CGImageRef image) {
  if (!image || --image->fRefs > 0) return;
  CGDataProviderRelease(image->fProvider);
  CGColorSpaceRelease(image->fSpace);
  --MacWorldInternal::Counts().fImagesLive;
  delete image;
}

size_t CGImageGetWidth(CGImageRef image) { return image ? image->fWidth : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->fHeight : 0; }

CGContextRef MacWindowPixels::CreateContext(bool topLeftOrigin, CGRect updateRegion) {
  CGContext* context = new CGContext{1, this, {}, {}};
  const double s = mScale;
  // For a top left origin, y is negated and shifted by the pixel height: at scale 2 and 200 pixels
  // high, user y 10 lands at device y 180.
  context->fState.fCTM = topLeftOrigin ? CGAffineTransform{s, 0.0, 0.0, -s, 0.0, static_cast<double>(mPixelHeight)}
                                       : CGAffineTransform{s, 0.0, 0.0, s, 0.0, 0.0};
  const DeviceRect window = {0.0, 0.0, static_cast<double>(mPixelWidth), static_cast<double>(mPixelHeight)};
  // The update region is in user space, so the transform must be set before the clip is computed.
  context->fState.fClip = Intersect(window, ToDevice(context->fState.fCTM, updateRegion));
  ++MacWorldInternal::Counts().fContextsLive;
  return context;
}

CGContextRef CGContextRetain(CGContextRef context) {
  if (context) ++context->fRefs;
  return context;
}

void CGContextRelease(CGContextRef context) {
  if (!context || --context->fRefs > 0) return;
  --MacWorldInternal::Counts().fContextsLive;
  delete context;
}

void CGContextSaveGState(CGContextRef context) {
  if (context) context->fSaved.push_back(context->fState);
}

void CGContextRestoreGState(CGContextRef context) {
  // A restore without a matching save changes nothing.
  if (!context || context->fSaved.empty()) return;
  context->fState = context->fSaved.back();
  context->fSaved.pop_back();
}

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty) {
  if (!context) return;
  CGAffineTransform& m = context->fState.fCTM;
  // The offset is in user units and goes through the current matrix: under a flip with d = -2,
  // moving by y 10 lowers ty by 20.
  m.tx += m.a * tx + m.c * ty;
  m.ty += m.b * tx + m.d * ty;
}

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy) {
  if (!context) return;
  CGAffineTransform& m = context->fState.fCTM;
  // Scales the user axes about the current origin, so tx and ty stay as they are.
  m.a *= sx;
  m.b *= sx;
  m.c *= sy;
  m.d *= sy;
}

CGAffineTransform CGContextGetCTM(CGContextRef context) {
  return context ? context->fState.fCTM : CGAffineTransform{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
}

CGSize CGContextConvertSizeToDeviceSpace(CGContextRef context, CGSize size) {
  if (!context) return size;
  const CGAffineTransform& m = context->fState.fCTM;
  // A size has no position, so the translation is left out; in a flipped context the height comes
  // back negative.
  return {m.a * size.width + m.c * size.height, m.b * size.width + m.d * size.height};
}

void CGContextClipToRect(CGContextRef context, CGRect rect) {
  if (!context) return;
  // The clip can only shrink here; restoring a saved state is the way to widen it again.
  context->fState.fClip = Intersect(context->fState.fClip, ToDevice(context->fState.fCTM, rect));
}

namespace {
// The bound keeps later casts to long in range, and NaN fails the first test.
bool IsWhole(double v) { return v == std::floor(v) && std::fabs(v) < 1e9; }

// A pixel's bytes A,R,G,B read as one word, as the window shows it: its first byte skipped,
// opaque, 0xFFRRGGBB.
uint32_t OpaqueFromBytes(const unsigned char* p) {
  // Copied rather than read through a pointer, because the bytes need not be aligned. On a
  // little-endian machine bytes 12 34 56 78 load as 0x78563412, swap to 0x12345678 and come out as
  // 0xFF345678.
  uint32_t w;
  std::memcpy(&w, p, sizeof(w));
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) return 0xFF000000u | __builtin_bswap32(w);
  return 0xFF000000u | w;
}

#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight pixels at a time by one byte shuffle: A,R,G,B in memory become the word FF,R,G,B. The
// pixels done are returned.
__attribute__((target("avx2"))) int RowFromBytesAvx2(uint32_t* to, const unsigned char* from, int n) {
  // clang-format off
  const __m256i order = _mm256_setr_epi8(3, 2, 1, -1, 7, 6, 5, -1, 11, 10, 9, -1, 15, 14, 13, -1,
                                         3, 2, 1, -1, 7, 6, 5, -1, 11, 10, 9, -1, 15, 14, 13, -1);
  // clang-format on
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i));
    // The shuffle works within each 16-byte half, hence the repeated index pattern; index -1 gives
    // a zero byte, which the OR turns into FF.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_or_si256(_mm256_shuffle_epi8(w, order), opaque));
  }
  return i;
}

bool HasAvx2() {
  // Asked once and kept. RowFromBytesAvx2 is compiled for AVX2 whatever the rest of the build
  // targets, so it must run only after this says yes.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// A row of n image pixels as the window shows them; eight or four at a time where the vector
// unit can.
void RowFromBytes(uint32_t* to, const unsigned char* from, int n) {
  // Each stage takes up where the last one stopped: with AVX2, 13 pixels go as 8, then 4, then 1.
  int i = 0;
#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (HasAvx2()) i = RowFromBytesAvx2(to, from, n);
#endif
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The word B,G,R,A from the top byte down becomes FF,R,G,B: red up a byte, green down a
  // byte, blue down three.
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i red = _mm_set1_epi32(0x00FF0000), green = _mm_set1_epi32(0x0000FF00);
  for (; i + 4 <= n; i += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
    // For the word 0x78563412, the shifts and masks give 0x00340000 and 0x00005600; the shift by
    // 24 below adds 0x78, and the skipped byte falls away.
    const __m128i rg =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi32(w, 8), red), _mm_and_si128(_mm_srli_epi32(w, 8), green));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(_mm_or_si128(rg, _mm_srli_epi32(w, 24)), opaque));
  }
#endif
  for (; i < n; ++i) to[i] = OpaqueFromBytes(from + 4 * i);
}
}  // namespace

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image) {
  if (!context || !image || rect.size.width <= 0.0 || rect.size.height <= 0.0) return;
  const CGAffineTransform& m = context->fState.fCTM;
  const double det = m.a * m.d - m.b * m.c;
  // A transform that flattens the plane has no inverse, and the sampling below divides by det.
  if (det == 0.0) return;

  // Recorded before clipping, so an image that ends up wholly clipped away is still noted. The
  // data and colour space pointers are taken without a retain.
  MacImageDrawn& drawn = MacWorldInternal::LastImageDrawn();
  drawn = {
      image->fWidth, image->fHeight, image->fBytesPerRow, image->fBitmapInfo, image->fProvider->fData, image->fSpace,
      rect};

  MacWindowPixels& pixels = *context->fPixels;
  const DeviceRect area = Intersect(context->fState.fClip, ToDevice(m, rect));
  // Rounds outwards to whole pixels and stays inside the window; the centre tests further down
  // drop the edge pixels that do not belong.
  const int x0 = std::max(0, static_cast<int>(std::floor(area.x0)));
  const int y0 = std::max(0, static_cast<int>(std::floor(area.y0)));
  const int x1 = std::min(pixels.PixelWidth(), static_cast<int>(std::ceil(area.x1)));
  const int y1 = std::min(pixels.PixelHeight(), static_cast<int>(std::ceil(area.y1)));
  const unsigned char* bytes = static_cast<const unsigned char*>(image->fProvider->fData);
  // Flipped or scaled contexts fail this test and take the sampling loop.
  if (m.a == 1.0 && m.b == 0.0 && m.c == 0.0 && m.d == 1.0 && IsWhole(m.tx) && IsWhole(m.ty) &&
      IsWhole(rect.origin.x) && IsWhole(rect.origin.y) && rect.size.width == static_cast<double>(image->fWidth) &&
      rect.size.height == static_cast<double>(image->fHeight)) {
    // A whole-pixel translation at 1:1, as a window blits its view's buffer: image pixels are
    // device pixels, copied row by row. The pixels whose centres lie in the area, as below.
    const long left = static_cast<long>(rect.origin.x + m.tx);
    // The image's first row is the highest in device space: at y 10 with 4 rows, top is 13, so dy
    // 13 reads row 0 and dy 10 reads row 3.
    const long top = static_cast<long>(rect.origin.y + m.ty) + static_cast<long>(image->fHeight) - 1;
    // Trims the box to pixels whose centres are inside: an area from 2.6 to 5.5 starts as 2 to 6
    // and ends as 3 to 5. The far edge is excluded, so areas sharing an edge do not both draw a
    // pixel.
    int xa = x0, xb = x1, ya = y0, yb = y1;
    while (xa < xb && xa + 0.5 < area.x0) ++xa;
    while (xb > xa && xb - 0.5 >= area.x1) --xb;
    while (ya < yb && ya + 0.5 < area.y0) ++ya;
    while (yb > ya && yb - 0.5 >= area.y1) --yb;
    for (int dy = ya; dy < yb; ++dy) {
      // The area lies within the image's rectangle, so top - dy and xa - left stay within the
      // image.
      const unsigned char* from = bytes + static_cast<size_t>(top - dy) * image->fBytesPerRow + (xa - left) * 4;
      uint32_t* to = pixels.Row(pixels.PixelHeight() - 1 - dy) + xa;
      RowFromBytes(to, from, xb - xa);
    }
    return;
  }
  for (int dy = y0; dy < y1; ++dy) {
    const double cy = dy + 0.5;
    if (cy < area.y0 || cy >= area.y1) continue;
    for (int dx = x0; dx < x1; ++dx) {
      const double cx = dx + 0.5;
      if (cx < area.x0 || cx >= area.x1) continue;
      // Back to user space, then to the image: its first row is at the top of the rectangle.
      const double ux = (m.d * (cx - m.tx) - m.c * (cy - m.ty)) / det;
      // Together with ux, this applies the inverse matrix to the pixel's centre.
      const double uy = (-m.b * (cx - m.tx) + m.a * (cy - m.ty)) / det;
      const double u = (ux - rect.origin.x) / rect.size.width;
      const double v = (rect.origin.y + rect.size.height - uy) / rect.size.height;
      // Nearest pixel, no blending: 2 columns over 4 device pixels give 0, 0, 1, 1. Negative
      // rounding errors are raised to 0 before the unsigned cast, and the upper limit holds the
      // far edge inside the image.
      const size_t col = std::min(image->fWidth - 1, static_cast<size_t>(std::max(0.0, u * image->fWidth)));
      const size_t row = std::min(image->fHeight - 1, static_cast<size_t>(std::max(0.0, v * image->fHeight)));
      pixels.SetPixel(dx, pixels.PixelHeight() - 1 - dy, OpaqueFromBytes(bytes + row * image->fBytesPerRow + col * 4));
    }
  }
}

CMError CMGetSystemProfile(CMProfileRef* profile) {
  if (!profile) return -1;
  if (!MacWorldInternal::HasDisplayProfile()) {
    *profile = nullptr;
    return -171;  // no profile for the display
  }
  // Each profile handed out must go back through CMCloseProfile, which lowers this count and
  // deletes it.
  ++MacWorldInternal::Counts().fProfilesOpen;
  *profile = new OpaqueCMProfileRef{0};
  return 0;
}

CMError CMCloseProfile(CMProfileRef profile) {
  if (!profile) return -1;
  --MacWorldInternal::Counts().fProfilesOpen;
  delete profile;
  return 0;
}

OSErr Gestalt(OSType selector, int32_t* response) {
  // Only the system version can be asked for; with another selector the response is left
  // untouched.
  if (selector != gestaltSystemVersion) return gestaltUndefSelectorErr;
  if (response) *response = MacWorldInternal::SystemVersion();
  return noErr;
}
