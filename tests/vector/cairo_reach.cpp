// Cairo's path, text and stroke calls, taken over in the test program (the vector layer is
// linked into it statically) and passed on to cairo's own.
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

// A context in error takes no more calls.
bool Watching(cairo_t* cr) { return gWatching && cairo_status(cr) == CAIRO_STATUS_SUCCESS; }

double Band(cairo_t* cr) {
  cairo_surface_t* s = cairo_get_target(cr);
  return std::max(1, std::max(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)));
}

// Keeps NaN once seen.
void Note(double* most, double v) {
  if (*most == *most && !(v <= *most)) *most = v;
}

// How far the device box x0..x1, y0..y1 lies beyond the surface.
void Beyond(cairo_t* cr, double x0, double y0, double x1, double y1) {
  if (!(x0 == x0 && y0 == y0 && x1 == x1 && y1 == y1)) {
    Note(&gReach.farthest, NAN);
    return;
  }
  cairo_surface_t* s = cairo_get_target(cr);
  const double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  Note(&gReach.farthest, std::max({0.0, -x0, -y0, x1 - w, y1 - h}) / Band(cr));
}

// A point (r = 0) or a circle of radius r, given in user coordinates.
void Circle(cairo_t* cr, double x, double y, double r) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_user_to_device(cr, &x, &y);
  const double hx = r * std::hypot(m.xx, m.xy), hy = r * std::hypot(m.yx, m.yy);
  Beyond(cr, x - hx, y - hy, x + hx, y + hy);
}

// The ink of text or glyphs whose extents are measured from (x, y) in user coordinates.
void Ink(cairo_t* cr, double x, double y, const cairo_text_extents_t& e) {
  for (const double u : {e.x_bearing, e.x_bearing + e.width}) {
    for (const double v : {e.y_bearing, e.y_bearing + e.height}) {
      double dx = x + u, dy = y + v;
      cairo_user_to_device(cr, &dx, &dy);
      Beyond(cr, dx, dy, dx, dy);
    }
  }
}

// A length in surfaces, by the larger of the matrix's two scales.
double InSurfaces(cairo_t* cr, double v) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return v * std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy)) / Band(cr);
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
  if (Watching(cr)) {
    Circle(cr, x, y, 0);
    ++gReach.steps;
  }
  real(cr, x, y);
}

void cairo_line_to(cairo_t* cr, double x, double y) {
  static const auto real = Real<void (*)(cairo_t*, double, double)>("cairo_line_to");
  if (Watching(cr)) {
    Circle(cr, x, y, 0);
    ++gReach.steps;
  }
  real(cr, x, y);
}

void cairo_curve_to(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3) {
  static const auto real = Real<void (*)(cairo_t*, double, double, double, double, double, double)>("cairo_curve_to");
  if (Watching(cr)) {
    Circle(cr, x1, y1, 0);
    Circle(cr, x2, y2, 0);
    Circle(cr, x3, y3, 0);
    ++gReach.steps;
  }
  real(cr, x1, y1, x2, y2, x3, y3);
}

void cairo_arc(cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2) {
  static const auto real = Real<void (*)(cairo_t*, double, double, double, double, double)>("cairo_arc");
  if (Watching(cr)) {
    Circle(cr, xc, yc, radius);
    ++gReach.steps;
  }
  real(cr, xc, yc, radius, angle1, angle2);
}

// The glyphs at the current point, and the point after them, where cairo moves.
void cairo_text_path(cairo_t* cr, const char* utf8) {
  static const auto real = Real<void (*)(cairo_t*, const char*)>("cairo_text_path");
  if (Watching(cr)) {
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8, &e);
    Ink(cr, x, y, e);
    Circle(cr, x + e.x_advance, y + e.y_advance, 0);
    // A glyph a character.
    for (const char* c = utf8; *c; ++c) gReach.steps += (*c & 0xc0) != 0x80;
  }
  real(cr, utf8);
}

void cairo_glyph_path(cairo_t* cr, const cairo_glyph_t* glyphs, int num_glyphs) {
  static const auto real = Real<void (*)(cairo_t*, const cairo_glyph_t*, int)>("cairo_glyph_path");
  if (Watching(cr) && num_glyphs > 0) {
    cairo_text_extents_t e;
    cairo_glyph_extents(cr, glyphs, num_glyphs, &e);
    Ink(cr, glyphs[0].x, glyphs[0].y, e);
    gReach.steps += num_glyphs;
  }
  real(cr, glyphs, num_glyphs);
}

void cairo_set_line_width(cairo_t* cr, double width) {
  static const auto real = Real<void (*)(cairo_t*, double)>("cairo_set_line_width");
  if (Watching(cr)) Note(&gReach.widest, InSurfaces(cr, width));
  real(cr, width);
}

void cairo_set_font_size(cairo_t* cr, double size) {
  static const auto real = Real<void (*)(cairo_t*, double)>("cairo_set_font_size");
  if (Watching(cr)) Note(&gReach.largestFont, InSurfaces(cr, std::fabs(size)));
  real(cr, size);
}

}  // extern "C"
