// The outline of each atom kind, built in the pass's transformed coordinates.
#include <algorithm>
#include <cmath>

#include "SVGCairoGuard.h"
#include "SVGGeometry.h"
#include "UTF8Text.h"

namespace {

// Bounds that keep the tick and star loops short whatever the scene holds: a tick every
// tenth of a degree, a star point every degree.
constexpr double kMaxTickCount = 3600;
constexpr double kMaxStarPoints = 360;

// Corner radii beyond 2^21 pixels lie far outside every surface, where the picture no longer
// changes with them; the corners' centres, found from the radius, keep their precision.
constexpr double kMaxCornerRadius = 2097152;

constexpr double kRad = M_PI / 180;

struct Point {
  double x, y;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator/(Point a, double d) { return {a.x / d, a.y / d}; }

void CurveTo(SVGCairoGuard& pen, Point c1, Point c2, Point end) { pen.CurveTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y); }

void Line(SVGCairoGuard& pen, double x0, double y0, double x1, double y1) {
  pen.MoveTo(x0, y0);
  pen.LineTo(x1, y1);
}

void RoundRect(SVGCairoGuard& pen, const SVG_NAtom& a, const SVGShapeGeometry& g, bool shadow) {
  const double x0 = (1 - g.sx) * g.W / 2, y0 = (1 - g.sy) * g.H / 2;
  const double x1 = x0 + g.w, y1 = y0 + g.h;
  // From the whole rectangle, not the shape box, and not limited to the box.
  const double r = SVGBounded(a.mPixelUnits ? a.mCornerRadius * std::sqrt(a.mScaleX * a.mScaleY)
                                            : std::sqrt(g.W * g.H) * a.mCornerRadius / 100 * 0.5,
                              kMaxCornerRadius);
  // The shadow rounds every corner; a radius of 0 makes the arc a line to its centre.
  const double rTL = (shadow || a.mCornerTopLeft) ? r : 0, rTR = (shadow || a.mCornerTopRight) ? r : 0;
  const double rBL = (shadow || a.mCornerBottomLeft) ? r : 0, rBR = (shadow || a.mCornerBottomRight) ? r : 0;
  pen.Arc(x1 - rTR, y0 + rTR, rTR, -M_PI / 2, 0);
  pen.Arc(x1 - rBR, y1 - rBR, rBR, 0, M_PI / 2);
  pen.Arc(x0 + rBL, y1 - rBL, rBL, M_PI / 2, M_PI);
  pen.Arc(x0 + rTL, y0 + rTL, rTL, M_PI, 3 * M_PI / 2);
  pen.ClosePath();
}

void Arc(SVGCairoGuard& pen, const SVG_NAtom& a, const SVGShapeGeometry& g) {
  double a0 = a.mArcStart, a1 = a.mArcEnd;
  if (a.mArcAnimate) {
    a0 = SVGBlend(a0, a.mArcStartTo, a.mArcValue);
    a1 = SVGBlend(a1, a.mArcEndTo, a.mArcValue);
  }
  pen.Arc(g.cx, g.cy, std::sqrt(g.W * g.H) / 2, (a0 - 90) * kRad, (a1 - 90) * kRad);
  if (a.mArcClosed != 0) pen.ClosePath();
}

void Star(SVGCairoGuard& pen, const SVG_NAtom& a, const SVGShapeGeometry& g, bool shadow) {
  const double rox = std::max(1.0, g.w / 2), roy = std::max(1.0, g.h / 2);
  const double keep = 1 - a.mStarInnerInset / 100;
  const double rix = std::max(1.0, g.w / 2 * keep), riy = std::max(1.0, g.h / 2 * keep);
  // Three points or fewer draw three, the shadow its own count, with at most 120 points; a
  // count that leaves no step (0, or not a number) draws three.
  const double points = std::min(a.mStarPoints, kMaxStarPoints);
  const double each = 360 / points;
  double step = 120;
  if (shadow && std::isfinite(each)) {
    step = std::max(each, 3.0);
  } else if (points > 3) {
    step = each;
  }
  // Angle 0 lies straight below the centre.
  auto at = [&](double t, double rx, double ry) -> Point {
    return {g.cx + rx * std::cos((t + 90) * kRad), g.cy + ry * std::sin((t + 90) * kRad)};
  };
  // With no current point the first segment starts at its own first point.
  for (double t = 0; t < 360; t += step) {
    const Point p0 = at(t, rox, roy), p1 = at(t + step / 2, rix, riy), p2 = at(t + step, rox, roy);
    if (!a.mStarRounded) {
      pen.LineTo(p0.x, p0.y);
      pen.LineTo(p1.x, p1.y);
      pen.LineTo(p2.x, p2.y);
    } else {
      const Point across = ((p1 - p0) + (p2 - p1)) / 8;
      CurveTo(pen, p0 + (p1 - p0) / 8, p1 - across, p1);
      CurveTo(pen, p1 + across, p2 - (p2 - p1) / 8, p2);
    }
  }
  pen.ClosePath();
}

void Ticks(SVGCairoGuard& pen, const SVG_NAtom& a, const SVGShapeGeometry& g) {
  const double outer = 1 - a.mTickOuterInset / 100, inner = 1 - a.mTickInnerInset / 100;
  const double r0x = std::max(1.0, g.w / 2 * outer), r0y = std::max(1.0, g.h / 2 * outer);
  const double r1x = std::max(1.0, g.w / 2 * inner), r1y = std::max(1.0, g.h / 2 * inner);
  double s = a.mTickStart, e = a.mTickEnd;
  if (a.mTickAnimate) {
    s = SVGBlend(s, a.mTickStartTo, a.mTickValue);
    e = SVGBlend(e, a.mTickEndTo, a.mTickValue);
  }
  const double n = std::min(std::max(a.mTickCount, 1.0), kMaxTickCount);
  const double d = (e - s) / n;
  // Equal angles (animated defaults reach them) or an end before the start: no ticks.
  if (!(d > 0) || !std::isfinite(d)) return;
  // Accumulated: n intervals give n + 1 ticks unless rounding pushes the last past the end;
  // the count also ends the loop where the step vanishes against a huge angle.
  const int maxTicks = static_cast<int>(n) + 1;
  double t = s;
  for (int i = 0; i < maxTicks && t <= e; ++i, t += d) {
    const double phi = (t - 90) * kRad;
    Line(pen, g.cx + r0x * std::cos(phi), g.cy + r0y * std::sin(phi), g.cx + r1x * std::cos(phi),
         g.cy + r1y * std::sin(phi));
  }
}

// Lines across at the centre and every spacing towards both edges (one side only: towards
// the bottom or the right); horizontal unless vertical. Only the lines whose stroke can reach
// the surface are drawn, so the work is bounded by the surface whatever the rectangle.
void Raster(cairo_t* cr, SVGCairoGuard& pen, const SVGShapeGeometry& g, bool vertical, double lengthPct,
            double spacingPct, bool oneSided, double lineWidth) {
  const double across = vertical ? g.h : g.w, along = vertical ? g.w : g.h;
  const double L = std::max(1.0, lengthPct / 100 * across / 2);
  const double gap = std::max(1.0, spacingPct / 100 * along / 2);
  const double half = along / 2;
  // A matrix cairo refused draws nothing.
  if (!(half >= 0) || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  // Line i lies i * gap from the centre, placed on its own rather than by a running sum, so
  // that the lines in view are reached without those before them. The last one inside:
  double last = std::floor(half / gap);
  if ((last + 1) * gap <= half) {
    last += 1;
  } else if (last * gap > half) {
    last -= 1;
  }

  // On the surface, the line k from the centre lies k * next pixels from the centre's line,
  // measured across the lines.
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double ox = g.cx, oy = g.cy;
  cairo_matrix_transform_point(&m, &ox, &oy);
  const double ux = vertical ? m.xy : m.xx, uy = vertical ? m.yy : m.yx;
  const double vx = vertical ? m.xx : m.xy, vy = vertical ? m.yx : m.yy;
  const double length = std::hypot(ux, uy);
  const double next = (ux * vy - uy * vx) / length;
  if (!std::isfinite(ox) || !std::isfinite(oy) || !(std::fabs(next) > 0)) return;
  // The k of the lines through the surface's corners, widened by the reach of a stroke: the
  // lines between are those that can cover a pixel.
  const double reach = 1 + lineWidth / 2;
  double lo = INFINITY, hi = -INFINITY;
  for (const double x : {-reach, g.band + reach}) {
    for (const double y : {-reach, g.band + reach}) {
      const double k = (ux * (y - oy) - uy * (x - ox)) / length / next;
      lo = std::min(lo, k);
      hi = std::max(hi, k);
    }
  }
  if (!(lo <= hi)) return;
  // Lines closer together than 1/256 of a pixel, or of their width where it is wider, cover
  // what one in so many of them and the last cover: neither cairo's coordinates (1/256 of a
  // pixel) nor the eye tells the two apart.
  const double closest = std::max(1.0, lineWidth) / 256;
  const double every = std::max(1.0, std::floor(closest / (std::fabs(next) * gap)));

  auto line = [&](double k) {
    if (vertical) {
      Line(pen, g.cx + k, g.cy - L, g.cx + k, g.cy + L);
    } else {
      Line(pen, g.cx - L, g.cy + k, g.cx + L, g.cy + k);
    }
  };
  // The lines first .. last on one side whose k lies in from .. to, give or take one, from
  // the centre outwards.
  auto side = [&](double sign, double first, double from, double to) {
    const double i0 = std::max(first, std::ceil(from / gap) - 1), i1 = std::min(last, std::floor(to / gap) + 1);
    if (!(i0 <= i1)) return;
    const double n = std::floor((i1 - i0) / every);
    double i = i0;
    for (double j = 0; j < n; ++j, i += every) line(sign * (i * gap));
    line(sign * (i * gap));
    if (i < i1) line(sign * (i1 * gap));
  };
  side(1, 0, lo, hi);
  if (!oneSided) side(-1, 1, -hi, -lo);
}

void Curve(SVGCairoGuard& pen, const SVG_NAtom& a, const SVGShapeGeometry& g) {
  const int n = a.mCurvePoints.GetSize();
  if (n < 2) return;
  // Design point (128, 128) is the rectangle's top-left corner.
  auto map = [&](double u, double v) -> Point { return {(u - 128) / 256 * g.W, (v - 128) / 256 * g.H}; };
  auto segment = [&](const SVG_CurvePoint* from, const SVG_CurvePoint* to) {
    CurveTo(pen, map(from->mOutX, from->mOutY), map(to->mInX, to->mInY), map(to->mX, to->mY));
  };
  const SVG_CurvePoint* first = a.mCurvePoints.Get(0);
  const Point start = map(first->mX, first->mY);
  pen.MoveTo(start.x, start.y);
  for (int i = 1; i < n; ++i) segment(a.mCurvePoints.Get(i - 1), a.mCurvePoints.Get(i));
  // Closed by one more curve, not by a close-path step.
  if (a.mCurveClosed) segment(a.mCurvePoints.Get(n - 1), first);
}

}  // namespace

void SVG_NAtom::Outline(cairo_t* cr, const SVGShapeGeometry& geo, bool shadow) {
  SVGCairoGuard pen(cr, geo.band, Filled());
  switch (mKind) {
    case SVG_KIND_ROUND_RECT:
      RoundRect(pen, *this, geo, shadow);
      break;
    case SVG_KIND_ELLIPSE:
      pen.Arc(geo.cx, geo.cy, std::sqrt(geo.W * geo.H) / 2, 0, 2 * M_PI);
      pen.ClosePath();
      break;
    case SVG_KIND_ARC:
      Arc(pen, *this, geo);
      break;
    case SVG_KIND_STAR:
      Star(pen, *this, geo, shadow);
      break;
    case SVG_KIND_TRIANGLE: {
      const double b = std::max(1.0, mTriangleHalfBase / 100 * geo.W / 2);
      const double t = std::max(1.0, mTriangleHeight / 100 * geo.H);
      pen.MoveTo(geo.cx - b, t);
      pen.LineTo(geo.cx, 0);
      pen.LineTo(geo.cx + b, t);
      pen.ClosePath();
      break;
    }
    case SVG_KIND_NEEDLE:
      Line(pen, geo.cx, std::max(1.0, mNeedleLength / 100 * geo.H), geo.cx, 0);
      break;
    case SVG_KIND_TICKS:
      Ticks(pen, *this, geo);
      break;
    case SVG_KIND_HLINES:
      Raster(cr, pen, geo, false, mHLinesLength, mHLinesSpacing, mHLinesOneSided, StrokeWidth(geo));
      break;
    case SVG_KIND_VLINES:
      Raster(cr, pen, geo, true, mVLinesLength, mVLinesSpacing, mVLinesOneSided, StrokeWidth(geo));
      break;
    case SVG_KIND_CURVE:
      Curve(pen, *this, geo);
      break;
    case SVG_KIND_TEXT_CAIRO:
      TextOutline(cr, pen, geo, shadow);
      break;
    default:
      break;
  }
}

void SVG_NAtom::TextOutline(cairo_t* cr, SVGCairoGuard& pen, const SVGShapeGeometry& geo, bool shadow) {
  const cairo_font_slant_t slant = mFontSlant == SVG_NAtom_Text::SVG_SLANT_ITALIC    ? CAIRO_FONT_SLANT_ITALIC
                                   : mFontSlant == SVG_NAtom_Text::SVG_SLANT_OBLIQUE ? CAIRO_FONT_SLANT_OBLIQUE
                                                                                     : CAIRO_FONT_SLANT_NORMAL;
  const cairo_font_weight_t weight =
      mFontWeight != SVG_NAtom_Text::SVG_WEIGHT_NORMAL ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL;
  cairo_select_font_face(cr, mFontFamily ? mFontFamily : "Verdana", slant, weight);
  pen.FontSize(mFontSize * mScaleY);
  WDL_String valid;
  const char* text = UTF8ForDisplay(mText.Get(), &valid);
  if (!*text) return;

  // The height of "A" centres every text alike, whatever its own ink.
  cairo_text_extents_t reference, extents;
  cairo_text_extents(cr, "A", &reference);
  cairo_text_extents(cr, text, &extents);
  double y = 0;
  switch (mTextVAlign) {
    case SVG_NAtom_Text::SVG_VALIGN_BOTTOM:
      y = geo.H;
      break;
    case SVG_NAtom_Text::SVG_VALIGN_MIDDLE:
      y = geo.cy + reference.height / 2;
      break;
    case SVG_NAtom_Text::SVG_VALIGN_TOP:
      y = extents.height;
      break;
    default:
      break;
  }
  // The shape is placed by its advance, which counts trailing spaces; the shadow by its ink.
  const double width = shadow ? extents.width : extents.x_advance;
  double x = 0;
  if (mTextHAlign == SVG_NAtom_Text::SVG_HALIGN_RIGHT) {
    x = geo.W - width;
  } else if (mTextHAlign == SVG_NAtom_Text::SVG_HALIGN_CENTER) {
    x = geo.cx - width / 2;
  }
  pen.Text(x, y, text, extents);
}
