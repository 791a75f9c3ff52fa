// The one place where the outlines' points, radii and widths and the texts' points and font
// sizes reach cairo, held within reach of the surface.
#include "SVGCairoGuard.h"

#include <algorithm>
#include <cmath>

#include "SVGGeometry.h"

namespace {

// The reach around the surface, in surfaces: 64 of the largest (32767 pixels), and a circle
// about a point in reach, stay inside cairo's coordinates.
constexpr double kReach = 64;

// Device coordinates are held at 2^60 before they are cut at the reach (NaN beyond it), so that
// a curve is halved a bounded number of times.
constexpr double kFar = 1152921504606846976.0;
constexpr int kMaxHalvings = 64;

double Far(double v) { return v >= -kFar ? (v <= kFar ? v : kFar) : (v < 0 ? -kFar : kFar); }

// An arc cairo does not draw itself is drawn in at most this many curves a turn, each within
// 1/256 pixel of the arc up to radii of some 10^19 pixels.
constexpr double kMaxArcCurves = 4096;

// FreeType's sizes end below 2^16 pixels: a font beyond puts cairo's font face in an error
// that the sizes drawn after it share.
constexpr double kMaxFontPixels = 32768;

}  // namespace

SVGCairoGuard::SVGCairoGuard(cairo_t* cr, int band, bool filled) : mCr(cr), mFilled(filled) {
  cairo_get_matrix(cr, &mMatrix);
  mReach = kReach * std::max(band, 1);
  mLo = -mReach;
  mHi = band + mReach;
}

double SVGCairoGuard::Width(double w, int band) { return w >= 0 ? std::min(w, kReach * std::max(band, 1)) : 0; }

SVGCairoGuard::Point SVGCairoGuard::Device(double x, double y) const {
  cairo_matrix_transform_point(&mMatrix, &x, &y);
  return {Far(x), Far(y)};
}

SVGCairoGuard::Point SVGCairoGuard::Onto(Point p) const {
  return {std::min(std::max(p.x, mLo), mHi), std::min(std::max(p.y, mLo), mHi)};
}

void SVGCairoGuard::Emit(bool move, Point p) {
  cairo_identity_matrix(mCr);
  if (move) {
    cairo_move_to(mCr, p.x, p.y);
  } else {
    cairo_line_to(mCr, p.x, p.y);
  }
  cairo_set_matrix(mCr, &mMatrix);
}

void SVGCairoGuard::EmitCurve(Point c1, Point c2, Point end) {
  cairo_identity_matrix(mCr);
  cairo_curve_to(mCr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
  cairo_set_matrix(mCr, &mMatrix);
}

// A straight segment between device points, at least one of them out of reach (or cairo's
// current point elsewhere).
void SVGCairoGuard::Segment(Point p, Point q) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  auto at = [&](double t) { return t <= 0 ? p : t >= 1 ? q : Point{p.x + t * dx, p.y + t * dy}; };
  if (mFilled) {
    // Split where it crosses the lines of the reach's edges, each piece held onto the edge: a
    // piece outside runs along it, which changes nothing the fill covers inside.
    double t[5];
    int n = 0;
    auto add = [&](double v) {
      int i = n++;
      for (; i > 0 && t[i - 1] > v; --i) t[i] = t[i - 1];
      t[i] = v;
    };
    for (const double edge : {mLo, mHi}) {
      if ((p.x - edge) * (q.x - edge) < 0) add((edge - p.x) / dx);
      if ((p.y - edge) * (q.y - edge) < 0) add((edge - p.y) / dy);
    }
    t[n++] = 1;
    for (int i = 0; i < n; ++i) Emit(false, Onto(at(t[i])));
    mAtCurrent = Inside(q);
    return;
  }
  // Stroked: only the part inside, a sub-path of its own where it enters.
  double t0 = 0, t1 = 1;
  auto clip = [&](double d, double room) {
    // d * t <= room for t in t0 .. t1
    if (d == 0) return room >= 0;
    const double t = room / d;
    if (d > 0) {
      t1 = std::min(t1, t);
    } else {
      t0 = std::max(t0, t);
    }
    return t0 <= t1;
  };
  if (!(clip(-dx, p.x - mLo) && clip(dx, mHi - p.x) && clip(-dy, p.y - mLo) && clip(dy, mHi - p.y))) {
    mCut = true;
    mAtCurrent = false;
    return;
  }
  if (!mAtCurrent || t0 > 0) {
    Emit(true, at(t0));
    mCut = true;
  }
  Emit(false, at(t1));
  mAtCurrent = t1 >= 1;
  if (!mAtCurrent) mCut = true;
}

// A curve in device points from the current point: drawn where it lies in reach, halved where
// it crosses the reach's edge, and straight beyond (where a fill runs along the edge and a
// stroke is cut).
void SVGCairoGuard::Piece(const Point (&c)[4], int depth) {
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Point& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  if (x0 >= mLo && x1 <= mHi && y0 >= mLo && y1 <= mHi) {
    // A fill's current point is always the piece's start, held onto the edge.
    if (!mAtCurrent && !mFilled) {
      Emit(true, c[0]);
      mCut = true;
    }
    EmitCurve(c[1], c[2], c[3]);
    mAtCurrent = true;
    return;
  }
  const bool beyond = x1 < mLo || x0 > mHi || y1 < mLo || y0 > mHi;
  // A small piece across the edge is straight: it lies at least 3/4 of the reach from the
  // surface, beyond the stroke's half width.
  if (beyond || depth >= kMaxHalvings || std::max(x1 - x0, y1 - y0) <= mReach / 4) {
    Segment(c[0], c[3]);
    return;
  }
  auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const Point ab = mid(c[0], c[1]), bc = mid(c[1], c[2]), cd = mid(c[2], c[3]);
  const Point abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  Piece({c[0], ab, abc, m}, depth + 1);
  Piece({m, bcd, cd, c[3]}, depth + 1);
}

void SVGCairoGuard::MoveTo(double x, double y) {
  const Point p = Device(x, y);
  mHasCurrent = true;
  mCurrent = mStart = p;
  mCut = false;
  mAtCurrent = Inside(p);
  if (mAtCurrent) {
    cairo_move_to(mCr, x, y);
  } else if (mFilled) {
    Emit(true, Onto(p));
  }
}

void SVGCairoGuard::LineTo(double x, double y) {
  // Without a current point cairo moves there.
  if (!mHasCurrent) return MoveTo(x, y);
  const Point q = Device(x, y);
  if (mAtCurrent && Inside(q)) {
    cairo_line_to(mCr, x, y);
  } else {
    Segment(mCurrent, q);
  }
  mCurrent = q;
}

void SVGCairoGuard::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!mHasCurrent) MoveTo(x1, y1);
  const Point c[4] = {mCurrent, Device(x1, y1), Device(x2, y2), Device(x3, y3)};
  if (mAtCurrent && Inside(c[1]) && Inside(c[2]) && Inside(c[3])) {
    cairo_curve_to(mCr, x1, y1, x2, y2, x3, y3);
  } else {
    Piece(c, 0);
  }
  mCurrent = c[3];
}

void SVGCairoGuard::Arc(double cx, double cy, double r, double from, double to) {
  if (!std::isfinite(from) || !std::isfinite(to)) return;
  if (to - from > 2 * M_PI) {
    from = std::fmod(from, 2 * M_PI);
    to = from + 2 * M_PI;
  }
  // As cairo: an end before the start is reached going on from the start; no radius draws the
  // centre.
  if (to < from) {
    to = std::fmod(to - from, 2 * M_PI);
    if (to < 0) to += 2 * M_PI;
    to += from;
  }
  if (!(r > 0)) r = 0;
  // The device box of the whole circle: cairo draws it if it lies in reach.
  const Point c = Device(cx, cy);
  const double hx = r * std::hypot(mMatrix.xx, mMatrix.xy), hy = r * std::hypot(mMatrix.yx, mMatrix.yy);
  if (Inside({c.x - hx, c.y - hy}) && Inside({c.x + hx, c.y + hy})) {
    if (!mHasCurrent) {
      mStart = Device(cx + r * std::cos(from), cy + r * std::sin(from));
      mCut = false;
    } else if (!mAtCurrent) {
      LineTo(cx + r * std::cos(from), cy + r * std::sin(from));
    }
    cairo_arc(mCr, cx, cy, r, from, to);
    mHasCurrent = mAtCurrent = true;
    mCurrent = Device(cx + r * std::cos(to), cy + r * std::sin(to));
    return;
  }
  // In curves fine enough for the largest radius it has on the surface.
  const double s = std::min(1.0, std::pow(27.0 / 2 / 256 / std::max(std::hypot(hx, hy), 1.0), 1.0 / 6));
  const double most = std::max(4 * std::asin(s), 2 * M_PI / kMaxArcCurves);
  const int n = std::max(1, static_cast<int>(std::ceil((to - from) / std::min(most, M_PI / 2))));
  const double step = (to - from) / n;
  const double h = 4.0 / 3 * std::tan(step / 4) * r;
  double a = from;
  double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
  if (mHasCurrent) {
    LineTo(x, y);
  } else {
    MoveTo(x, y);
  }
  for (int i = 0; i < n; ++i) {
    const double b = i + 1 == n ? to : from + (i + 1) * step;
    const double bx = cx + r * std::cos(b), by = cy + r * std::sin(b);
    CurveTo(x - h * std::sin(a), y + h * std::cos(a), bx + h * std::sin(b), by - h * std::cos(b), bx, by);
    a = b;
    x = bx;
    y = by;
  }
}

void SVGCairoGuard::ClosePath() {
  if (!mHasCurrent) return;
  if (mFilled) {
    // Held onto the edge, the sub-path's start is where cairo closes it.
    if (!(mAtCurrent && Inside(mStart))) Segment(mCurrent, mStart);
    cairo_close_path(mCr);
    mAtCurrent = Inside(mStart);
  } else if (!mCut && mAtCurrent) {
    cairo_close_path(mCr);
  } else {
    Segment(mCurrent, mStart);
  }
  mCurrent = mStart;
}

void SVGCairoGuard::FontSize(double size) {
  const double scale = std::max(std::hypot(mMatrix.xx, mMatrix.yx), std::hypot(mMatrix.xy, mMatrix.yy));
  cairo_set_font_size(mCr, SVGBounded(size, std::min(mReach / 4, kMaxFontPixels) / scale));
}

SVGCairoGuard::Box SVGCairoGuard::Ink(double x, double y, const cairo_text_extents_t& e) const {
  const Point a = Device(x + e.x_bearing, y + e.y_bearing), b = Device(x + e.x_bearing + e.width, y + e.y_bearing);
  const Point c = Device(x + e.x_bearing, y + e.y_bearing + e.height);
  const Point d = Device(x + e.x_bearing + e.width, y + e.y_bearing + e.height);
  return {std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}), std::max({a.x, b.x, c.x, d.x}),
          std::max({a.y, b.y, c.y, d.y})};
}

void SVGCairoGuard::Text(double x, double y, const char* utf8, const cairo_text_extents_t& e) {
  const Box all = Ink(x, y, e);
  // Its start, its ink, and where cairo moves after it.
  if (Inside(Device(x, y)) && Inside({all.x0, all.y0}) && Inside({all.x1, all.y1}) &&
      Inside(Device(x + e.x_advance, y + e.y_advance))) {
    cairo_move_to(mCr, x, y);
    cairo_text_path(mCr, utf8);
    return;
  }
  cairo_scaled_font_t* font = cairo_get_scaled_font(mCr);
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  if (cairo_scaled_font_text_to_glyphs(font, x, y, utf8, -1, &glyphs, &n, nullptr, nullptr, nullptr) ==
      CAIRO_STATUS_SUCCESS) {
    // Glyph by glyph, those near enough to ink the surface.
    const double lo = mLo + mReach / 2, hi = mHi - mReach / 2;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      cairo_text_extents_t g;
      cairo_scaled_font_glyph_extents(font, &glyphs[i], 1, &g);
      const Box b = Ink(glyphs[i].x, glyphs[i].y, g);
      if (b.x1 >= lo && b.x0 <= hi && b.y1 >= lo && b.y0 <= hi) glyphs[kept++] = glyphs[i];
    }
    cairo_glyph_path(mCr, glyphs, kept);
  }
  cairo_glyph_free(glyphs);
}
