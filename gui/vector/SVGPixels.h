#pragma once
// Direct access to a cairo image surface's pixels, shared by the filters and the blit.
#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

// The pixels of an image surface as rows of native 32-bit words (A8 surfaces four alpha bytes
// to a word). Flushes the surface first. Valid() is false when there is nothing to touch: no
// image surface, an error status, another format, no data or no area.
class SurfacePixels {
 public:
  explicit SurfacePixels(cairo_surface_t* surface) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
      return;
    mFormat = cairo_image_surface_get_format(surface);
    if (mFormat != CAIRO_FORMAT_ARGB32 && mFormat != CAIRO_FORMAT_RGB24 && mFormat != CAIRO_FORMAT_A8) return;
    cairo_surface_flush(surface);
    mData = cairo_image_surface_get_data(surface);
    mWidth = cairo_image_surface_get_width(surface);
    if (mFormat == CAIRO_FORMAT_A8) mWidth /= 4;
    mHeight = cairo_image_surface_get_height(surface);
    mStride = cairo_image_surface_get_stride(surface);
    if (!mData || mWidth <= 0 || mHeight <= 0 || mStride < mWidth * 4) mData = nullptr;
  }

  bool Valid() const { return mData != nullptr; }
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(mData + static_cast<size_t>(y) * mStride); }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int Stride() const { return mStride; }
  cairo_format_t Format() const { return mFormat; }

 private:
  unsigned char* mData = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  int mStride = 0;
  cairo_format_t mFormat = CAIRO_FORMAT_INVALID;
};
