// The cairo side of drawing an atom: the two passes (shadow, shape), their transforms, the
// colour source, the stroke rule, the effects and the conversion to straight alpha.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "SVGCairoGuard.h"
#include "SVGGeometry.h"
#include "SVGPixels.h"
#include "SVGScene.h"

namespace {

// A shape is scaled by at most 10000 times (1000000 %), by its shape scale and by its aspect
// each: far beyond any surface, where the outlines' points keep their precision through the
// matrix and cairo takes the matrix (it refuses one whose determinant overflows).
constexpr double kMaxShapeScale = 1e4;

// ceil(2^32 / a): n * kReciprocal.of[a] >> 32 is n / a exactly for every n below 2^16, as
// (v * 255 + a / 2) always is: the excess n * (kReciprocal.of[a] * a - 2^32) stays under 2^32.
struct Reciprocals {
  uint64_t of[256] = {};
  constexpr Reciprocals() {
    for (uint64_t a = 1; a < 256; ++a) of[a] = ((uint64_t{1} << 32) + a - 1) / a;
  }
};
constexpr Reciprocals kReciprocal;

void Append(cairo_matrix_t* m, const cairo_matrix_t& x) { cairo_matrix_multiply(m, m, &x); }

void AppendTranslate(cairo_matrix_t* m, double tx, double ty) {
  cairo_matrix_t x;
  cairo_matrix_init_translate(&x, tx, ty);
  Append(m, x);
}

void AppendScale(cairo_matrix_t* m, double fx, double fy) {
  cairo_matrix_t x;
  cairo_matrix_init_scale(&x, fx, fy);
  Append(m, x);
}

void AppendRotate(cairo_matrix_t* m, double radians) {
  cairo_matrix_t x;
  cairo_matrix_init_rotate(&x, radians);
  Append(m, x);
}

// Scale (fx, fy) about (px, py).
void AppendScaleAbout(cairo_matrix_t* m, double px, double py, double fx, double fy) {
  AppendTranslate(m, -px, -py);
  AppendScale(m, fx, fy);
  AppendTranslate(m, px, py);
}

void AppendRotateAbout(cairo_matrix_t* m, double px, double py, double radians) {
  AppendTranslate(m, -px, -py);
  AppendRotate(m, radians);
  AppendTranslate(m, px, py);
}

}  // namespace

SVGShapeGeometry SVGShapeGeometry::Of(const SVG_NAtom& atom, double W, double H, int band) {
  double aspect = 0.0;
  switch (atom.mKind) {
    case SVG_KIND_ROUND_RECT:
      aspect = atom.mRectAspect;
      break;
    case SVG_KIND_ELLIPSE:
      aspect = atom.mEllipseAspect;
      break;
    case SVG_KIND_ARC:
      aspect = atom.mArcAspect;
      break;
    case SVG_KIND_STAR:
      aspect = atom.mStarAspect;
      break;
    case SVG_KIND_TICKS:
      aspect = atom.mTickAspect;
      break;
    case SVG_KIND_HLINES:
      aspect = atom.mHLinesAspect;
      break;
    case SVG_KIND_VLINES:
      aspect = atom.mVLinesAspect;
      break;
    default:
      break;
  }
  SVGShapeGeometry geo;
  geo.W = W;
  geo.H = H;
  geo.cx = W / 2;
  geo.cy = H / 2;
  geo.sx = aspect > 0 ? SVGBounded(1 - aspect / 100, kMaxShapeScale) : 1;
  geo.sy = aspect < 0 ? SVGBounded(1 + aspect / 100, kMaxShapeScale) : 1;
  geo.w = W * geo.sx;
  geo.h = H * geo.sy;
  geo.band = band;
  return geo;
}

void SVG_NAtom::MakeTransform(cairo_matrix_t* m, double cx, double cy, double w, double h, bool pixelUnits) {
  // A pivot or offset in percent of the shape size, or in pixels times the GUI scale.
  auto units = [&](double x, double y, double* ux, double* uy) {
    *ux = pixelUnits ? x * mScaleX : w * x / 100;
    *uy = pixelUnits ? y * mScaleY : h * y / 100;
  };
  if (mShapeScale) {
    double px, py;
    units(mShapeScalePivotX, mShapeScalePivotY, &px, &py);
    double fx = mShapeScaleX, fy = mShapeScaleY;
    if (mShapeScaleAnimate) {
      fx = SVGBlend(fx, mShapeScaleToX, mShapeScaleValue);
      fy = SVGBlend(fy, mShapeScaleToY, mShapeScaleValue);
    }
    AppendScaleAbout(m, cx + px, cy + py, SVGBounded(fx / 100, kMaxShapeScale), SVGBounded(fy / 100, kMaxShapeScale));
  }
  if (mTranslate) {
    double tx = mTranslateX, ty = mTranslateY;
    if (mTranslateAnimate) {
      tx = SVGBlend(tx, mTranslateToX, mTranslateValue);
      ty = SVGBlend(ty, mTranslateToY, mTranslateValue);
    }
    units(tx, ty, &tx, &ty);
    AppendTranslate(m, tx, ty);
  }
  if (mRotate) {
    double px, py;
    units(mRotatePivotX, mRotatePivotY, &px, &py);
    double angle = mRotateAngle;
    if (mRotateAnimate) angle = SVGBlend(angle, mRotateAngleTo, mRotateValue);
    // Turning back about the centre first moves the shape around the pivot upright.
    if (mRotateKeepUpright) AppendRotateAbout(m, cx, cy, -angle * M_PI / 180);
    AppendRotateAbout(m, cx + px, cy + py, angle * M_PI / 180);
  }
}

IColor SVG_NAtom::AnimatedColor() const {
  if (!mColorAnimate) return mColor;
  // Blended in doubles and held inside the range of int (the colour clamps every channel when
  // used); a NaN value keeps the start colour.
  auto channel = [this](int from, int to) {
    const double d = (static_cast<double>(to) - from) * mColorValue;
    return d == d ? TruncToInt(from + std::trunc(d)) : from;
  };
  return IColor(channel(mColor.A, mColorTo.A), channel(mColor.R, mColorTo.R), channel(mColor.G, mColorTo.G),
                channel(mColor.B, mColorTo.B));
}

void SVG_NAtom::MakeCairoColor(cairo_t* cr, double w, double h) {
  if (mPattern) cairo_pattern_destroy(mPattern);
  mPattern = nullptr;
  if (!mGradient) {
    const IColor c = AnimatedColor();
    cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
    return;
  }
  mPattern = mGradientHorizontal ? cairo_pattern_create_linear(0, 0, w, 0) : cairo_pattern_create_linear(0, 0, 0, h);
  for (int i = 0; i < mGradientStops.GetSize(); ++i) {
    const SVG_GradientStop* stop = mGradientStops.Get(i);
    // A vertical gradient runs bottom to top: offset 0 is the bottom edge.
    const double offset = mGradientHorizontal ? stop->mOffset : 1 - stop->mOffset;
    cairo_pattern_add_color_stop_rgba(mPattern, offset, stop->mColor.R / 255.0, stop->mColor.G / 255.0,
                                      stop->mColor.B / 255.0, stop->mColor.A / 255.0);
  }
  // Set while the context's matrix is the identity, so the gradient stays fixed to the surface.
  cairo_set_source(cr, mPattern);
}

void SVG_NAtom::PreTransform(cairo_matrix_t* m, const SVGShapeGeometry& geo, bool shadow) const {
  switch (mKind) {
    case SVG_KIND_ELLIPSE:
    case SVG_KIND_ARC:
      AppendScaleAbout(m, geo.cx, geo.cy, geo.sx, geo.sy);
      break;
    case SVG_KIND_STAR:
    case SVG_KIND_TICKS:
    case SVG_KIND_HLINES:
    case SVG_KIND_VLINES:
      // The outline already carries the aspect; the shadow is squeezed once more.
      if (shadow) AppendScaleAbout(m, geo.cx, geo.cy, geo.sx, geo.sy);
      break;
    case SVG_KIND_TRIANGLE:
    case SVG_KIND_NEEDLE:
    case SVG_KIND_CURVE:
    case SVG_KIND_TEXT_CAIRO:
      if (shadow) AppendScaleAbout(m, geo.cx, geo.cy, 1, 1);
      break;
    default:
      break;
  }
}

bool SVG_NAtom::Filled() const {
  const bool alwaysStroked = mKind >= SVG_KIND_NEEDLE && mKind <= SVG_KIND_VLINES;
  return mFill && !alwaysStroked;
}

void SVG_NAtom::StrokeOrFill(cairo_t* cr, const SVGShapeGeometry& geo) const {
  if (Filled()) {
    cairo_fill(cr);
    return;
  }
  cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(mLineCap));
  cairo_set_line_join(cr, static_cast<cairo_line_join_t>(mLineJoin));
  // Set with the matrix restored.
  cairo_set_line_width(cr, StrokeWidth(geo));
  cairo_stroke(cr);
}

double SVG_NAtom::StrokeWidth(const SVGShapeGeometry& geo) const {
  // In device pixels, whatever the shape's transforms.
  return SVGCairoGuard::Width(mPixelUnits ? std::max(mLineWidth, 1.0) * std::sqrt(mScaleX * mScaleY)
                                          : std::max(1.0, mLineWidth / 100 * geo.w * 0.5),
                              geo.band);
}

void SVG_NAtom::DrawPass(cairo_t* cr, const SVGShapeGeometry& geo, bool shadow) {
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (shadow) {
    cairo_set_source_rgba(cr, mShadowColor.R / 255.0, mShadowColor.G / 255.0, mShadowColor.B / 255.0,
                          mShadowOpacity / 100);
  } else {
    MakeCairoColor(cr, geo.w, geo.h);
    if (mKind == SVG_KIND_TEXT_CAIRO) {
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_get_font_options(cr, options);
      cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_SUBPIXEL);
      cairo_set_font_options(cr, options);
      cairo_font_options_destroy(options);
    }
  }
  cairo_new_sub_path(cr);
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  PreTransform(&m, geo, shadow);
  MakeTransform(&m, geo.cx, geo.cy, geo.w, geo.h, mPixelUnits);
  if (shadow) {
    if (mPixelUnits) {
      AppendTranslate(&m, mShadowX * mScaleX, mShadowY * mScaleY);
    } else {
      AppendTranslate(&m, geo.W * mShadowX / 100, geo.H * mShadowY / 100);
    }
  }
  cairo_set_matrix(cr, &m);
  Outline(cr, geo, shadow);
  cairo_set_matrix(cr, &saved);
  StrokeOrFill(cr, geo);
}

void SVG_NAtom::RenderCairo(cairo_surface_t* surface, double W, double H) {
  if (mKind < SVG_KIND_ROUND_RECT || mKind > SVG_KIND_TEXT_CAIRO) return;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
  const int band = std::max(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
  const SVGShapeGeometry geo = SVGShapeGeometry::Of(*this, W, H, band);
  cairo_t* cr = cairo_create(surface);
  if (mShadow) {
    DrawPass(cr, geo, true);
    // Blurs what is drawn so far, the shadow alone; not by the GUI scale.
    if (mShadowBlurOn && mShadowBlur > 0) blur_image_surface(surface, band, TruncToInt(mShadowBlur * 0.5));
  }
  DrawPass(cr, geo, false);
  if (mPattern) cairo_pattern_destroy(mPattern);
  mPattern = nullptr;
  cairo_destroy(cr);
  if (mEffects) {
    if (mBlur > 0) blur_image_surface(surface, band, TruncToInt(mBlur * std::sqrt(mScaleX * mScaleY) * 0.5));
    if (mEmboss != 0) embos_image_surface(surface, band, mEmboss);
    if (mEdge != 0) edge_image_surface(surface, band, mEdge);
  }
}

void SVG_NAtom::Cairo_UnPreMultiply_data(cairo_surface_t* surface) {
  const SurfacePixels px(surface);
  if (!px.Valid()) return;
  for (int y = 0; y < px.Height(); ++y) {
    uint32_t* row = px.Row(y);
    for (int x = 0; x < px.Width(); ++x) {
      const uint32_t a = row[x] >> 24;
      // Opaque pixels come back unchanged: (v * 255 + 127) / 255 is v for every v.
      if (a == 255) continue;
      if (a == 0) {
        row[x] = 0;
        continue;
      }
      uint32_t word = a << 24;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = (row[x] >> (8 * c)) & 0xffu;
        const uint32_t q = static_cast<uint32_t>((v * 255 + a / 2) * kReciprocal.of[a] >> 32);
        word |= std::min<uint32_t>(q, 255) << (8 * c);
      }
      row[x] = word;
    }
  }
  cairo_surface_mark_dirty(surface);
}
