#pragma once
// The sizes one draw of an atom works with, shared by the passes and the outlines.
#include "SVGScene.h"

struct SVGShapeGeometry {
  double W, H;    // the control rectangle, whose top-left corner is the surface's origin
  double cx, cy;  // its centre
  double sx, sy;  // the kind's aspect factors
  double w, h;    // the shape size W x sx, H x sy
  int band;       // the larger of the surface's width and height, the blurs' band

  static SVGShapeGeometry Of(const SVG_NAtom& atom, double W, double H, int band);
};

// An animated value: from, moved towards to by value (0 to 1).
inline double SVGBlend(double from, double to, double value) { return from + (to - from) * value; }

// v held to -limit..limit, NaN to 0: lengths and factors that cairo can draw in bounded time.
inline double SVGBounded(double v, double limit) {
  return v == v ? (v < -limit ? -limit : (v > limit ? limit : v)) : 0;
}
