// Cairo's path and stroke calls, taken over in the test program (the vector layer is linked
// into it statically) and passed on to cairo's own.
#include "cairo_reach.h"

#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace {

bool gWatching = false;
CairoReach gReach;

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

double Band(cairo_t* cr) {
  cairo_surface_t* s = cairo_get_target(cr);
  return std::max(1, std::max(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)));
}

// Keeps NaN once seen.
void Note(double* most, double v) {
  if (*most == *most && !(v <= *most)) *most = v;
}

// A device box given in user coordinates: a point (r = 0) or a circle of radius r.
void Box(cairo_t* cr, double x, double y, double r) {
  // A context in error takes no more calls.
  if (!gWatching || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_user_to_device(cr, &x, &y);
  const double hx = r * std::hypot(m.xx, m.xy), hy = r * std::hypot(m.yx, m.yy);
  cairo_surface_t* s = cairo_get_target(cr);
  const double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const double beyond = std::max({0.0, hx - x, hy - y, x + hx - w, y + hy - h});
  Note(&gReach.farthest, beyond / Band(cr));
  ++gReach.steps;
}

}  // namespace

void StartWatchingCairo() {
  gReach = CairoReach();
  gWatching = true;
}

CairoReach StopWatchingCairo() {
  gWatching = false;
  return gReach;
}

extern "C" {

void cairo_move_to(cairo_t* cr, double x, double y) {
  static const auto real = Real<void (*)(cairo_t*, double, double)>("cairo_move_to");
  Box(cr, x, y, 0);
  real(cr, x, y);
}

void cairo_line_to(cairo_t* cr, double x, double y) {
  static const auto real = Real<void (*)(cairo_t*, double, double)>("cairo_line_to");
  Box(cr, x, y, 0);
  real(cr, x, y);
}

void cairo_curve_to(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3) {
  static const auto real = Real<void (*)(cairo_t*, double, double, double, double, double, double)>("cairo_curve_to");
  Box(cr, x1, y1, 0);
  Box(cr, x2, y2, 0);
  Box(cr, x3, y3, 0);
  if (gWatching && cairo_status(cr) == CAIRO_STATUS_SUCCESS) gReach.steps -= 2;  // one step
  real(cr, x1, y1, x2, y2, x3, y3);
}

void cairo_arc(cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2) {
  static const auto real = Real<void (*)(cairo_t*, double, double, double, double, double)>("cairo_arc");
  Box(cr, xc, yc, radius);
  real(cr, xc, yc, radius, angle1, angle2);
}

void cairo_set_line_width(cairo_t* cr, double width) {
  static const auto real = Real<void (*)(cairo_t*, double)>("cairo_set_line_width");
  if (gWatching && cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    Note(&gReach.widest, width * std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy)) / Band(cr));
  }
  real(cr, width);
}

}  // extern "C"
