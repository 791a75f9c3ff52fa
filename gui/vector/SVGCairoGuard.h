#pragma once
// What the outlines and texts hand to cairo, in the pass's coordinates. Points, radii, stroke
// widths and font sizes are held within a reach of kReach surfaces around the surface, in
// device pixels: beyond it cairo's work grows with the value (its arcs and pens with their
// radii, its fixed-point coordinates end at 2^23, FreeType's font sizes at 2^16) while the
// picture no longer changes with it. What lies within reach goes to cairo as given. Beyond, a
// filled outline follows the reach's edge (what it covers inside is unchanged), a stroked one
// is cut there, and a text keeps the glyphs near enough to ink the surface.
#include <cairo.h>

class SVGCairoGuard {
 public:
  SVGCairoGuard(cairo_t* cr, int band, bool filled);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // As cairo_arc, at most one turn from its start (beyond a turn cairo draws every turn);
  // angles that are not finite give no arc.
  void Arc(double cx, double cy, double r, double from, double to);
  void ClosePath();

  // As cairo_set_font_size, with the font's device size held at a quarter of the reach and
  // within FreeType's sizes.
  void FontSize(double size);
  // As cairo_move_to and cairo_text_path, given the text's extents in the font set. Beyond the
  // reach, the glyphs that come within half the reach of the surface (where the widest
  // stroke's edge reaches) go to cairo whole: at a quarter of the reach, a glyph of up to two
  // em then lies in reach.
  void Text(double x, double y, const char* utf8, const cairo_text_extents_t& extents);

  // A stroke's width in device pixels, held at the reach; one that is not a number is 0.
  static double Width(double w, int band);

 private:
  struct Point {
    double x, y;
  };
  Point Device(double x, double y) const;
  bool Inside(Point p) const { return p.x >= mLo && p.x <= mHi && p.y >= mLo && p.y <= mHi; }
  Point Onto(Point p) const;  // onto the reach's edge
  struct Box {
    double x0, y0, x1, y1;
  };
  // The device box of the ink whose extents are measured from (x, y).
  Box Ink(double x, double y, const cairo_text_extents_t& e) const;
  // In device pixels, with the matrix set aside.
  void Emit(bool move, Point p);
  void EmitCurve(Point c1, Point c2, Point end);
  void Segment(Point p, Point q);
  void Piece(const Point (&c)[4], int depth);

  cairo_t* mCr;
  cairo_matrix_t mMatrix;
  double mReach, mLo, mHi;
  bool mFilled;
  bool mHasCurrent = false;
  bool mAtCurrent = false;  // cairo's current point is the outline's, inside the reach
  bool mCut = false;        // the stroked sub-path was cut: closing it is a segment of its own
  Point mCurrent{0, 0}, mStart{0, 0};
};
