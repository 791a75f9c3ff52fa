/*
 * Turns atoms into pixels that a test can measure. Shape, Node and Stop build the scene objects,
 * RenderAtom draws an atom onto a fresh transparent Surface, and the result is probed pixel by
 * pixel or through the bounds in InkBox. A Surface destroys its cairo surface itself, while the
 * builders return raw pointers that the caller must pass on to an owner. DrawingControl serves
 * tests that need to draw from within the engine's own drawing pass.
 */
#pragma once
// Surfaces, probes and pictures for the vector tests.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "IControl.h"
#include "SVGScene.h"
#include "TestPictures.h"

// An ARGB32 image surface that destroys itself.
class Surface {
 public:
  Surface(int w, int h) : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
  // Takes over the caller's reference, which the caller must not destroy as well.
  explicit Surface(cairo_surface_t* adopted) : mSurface(adopted) {}
  ~Surface() { cairo_surface_destroy(mSurface); }
  // A copy would destroy the same cairo surface twice.
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  cairo_surface_t* get() const { return mSurface; }
  int Width() const { return cairo_image_surface_get_width(mSurface); }
  int Height() const { return cairo_image_surface_get_height(mSurface); }
  uint32_t* Row(int y) const {
    // Cairo may hold back drawing until a flush, so the memory is read after one. The stride is in
    // bytes, hence the cast after the addition. y is not checked.
    cairo_surface_flush(mSurface);
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(mSurface) +
                                       static_cast<size_t>(y) * cairo_image_surface_get_stride(mSurface));
  }
  // The native premultiplied word 0xAARRGGBB.
  uint32_t At(int x, int y) const { return Row(y)[x]; }
  int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
  int Red(int x, int y) const { return static_cast<int>((At(x, y) >> 16) & 0xff); }
  int Green(int x, int y) const { return static_cast<int>((At(x, y) >> 8) & 0xff); }
  int Blue(int x, int y) const { return static_cast<int>(At(x, y) & 0xff); }
  void Fill(uint32_t word) {
    for (int y = 0; y < Height(); ++y) std::fill(Row(y), Row(y) + Width(), word);
    // Tells cairo that the pixels were changed behind its back.
    cairo_surface_mark_dirty(mSurface);
  }
  bool Empty() const {
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        if (At(x, y) != 0) return false;
    return true;
  }
  void WritePng(const std::string& name) const { cairo_surface_write_to_png(mSurface, PicturePath(name).c_str()); }

 private:
  cairo_surface_t* mSurface;
};

// The box of pixels with more than threshold alpha; L > R when there are none.
struct InkBox {
  // Starts inverted, so the first inked pixel sets all four bounds.
  int L = 1 << 30, T = 1 << 30, R = -1, B = -1;
  InkBox(const Surface& s, int threshold = 64) {
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x)
        if (s.Alpha(x, y) > threshold) {
          L = std::min(L, x);
          R = std::max(R, x);
          T = std::min(T, y);
          B = std::max(B, y);
        }
  }
  bool Any() const { return L <= R; }
  // Pixel R reaches to R + 1: ink from 90 to 109 is centred on 100. Check Any() first, as an empty
  // box gives a meaningless centre.
  double CentreX() const { return (L + R + 1) / 2.0; }
  double CentreY() const { return (T + B + 1) / 2.0; }
};

// The atom's cairo drawing on a surface of the control's size.
inline std::unique_ptr<Surface> RenderAtom(SVG_NAtom& atom, int w, int h) {
  auto s = std::make_unique<Surface>(w, h);
  atom.RenderCairo(s->get(), w, h);
  return s;
}

inline SVG_NAtom* Shape(int kind, IColor color = IColor(255, 0, 0, 0)) {
  SVG_NAtom* atom = new SVG_NAtom;
  atom->mKind = kind;
  atom->mColor = color;
  return atom;
}

// A curve node and a gradient stop for the atom to own.
inline SVG_CurvePoint* Node(double x, double y, double inX, double inY, double outX, double outY) {
  SVG_CurvePoint* p = new SVG_CurvePoint;
  p->mX = x;
  p->mY = y;
  p->mInX = inX;
  p->mInY = inY;
  p->mOutX = outX;
  p->mOutY = outY;
  return p;
}

inline SVG_GradientStop* Stop(double offset, IColor c) {
  SVG_GradientStop* s = new SVG_GradientStop;
  s->mOffset = offset;
  s->mColor = c;
  return s;
}

// A control that draws whatever the test gives it.
class DrawingControl : public IControl {
 public:
  DrawingControl(IRECT r, std::function<void(IGraphics*, IRECT)> draw)
      : IControl(nullptr, IRECTResize(r.L, r.T, r.R - r.L, r.B - r.T)), mDraw(std::move(draw)) {}
  bool Draw(IGraphics* g) override {
    mDraw(g, mRECT);
    return true;
  }

 private:
  std::function<void(IGraphics*, IRECT)> mDraw;
};
