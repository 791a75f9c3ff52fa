#pragma once
// Rectangle arithmetic the window stand-ins share: a rectangle without area counts as empty,
// and rectangles that do not overlap meet in the empty rectangle at the origin.
#include <algorithm>

#include "CoreGraphics/CoreGraphics.h"

namespace MacGeometry {

inline bool IsEmpty(const CGRect& r) { return r.size.width <= 0.0 || r.size.height <= 0.0; }

// Left and bottom edges inside, right and top ones outside.
inline bool Contains(const CGRect& r, const CGPoint& p) {
  return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width && p.y < r.origin.y + r.size.height;
}

inline CGRect Union(const CGRect& a, const CGRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  const double x0 = std::min(a.origin.x, b.origin.x);
  const double y0 = std::min(a.origin.y, b.origin.y);
  const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

inline CGRect Intersection(const CGRect& a, const CGRect& b) {
  const double x0 = std::max(a.origin.x, b.origin.x);
  const double y0 = std::max(a.origin.y, b.origin.y);
  const double x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const double y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
  if (x1 <= x0 || y1 <= y0) return CGRectMake(0.0, 0.0, 0.0, 0.0);
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace MacGeometry
