#pragma once
// What the vector layer hands to cairo while a draw is watched: how far beyond the surface its
// points, arcs, texts and glyphs reach (in surfaces, the larger of its width and height), how
// wide its strokes and how large its fonts are, and how many path steps it hands over (a glyph
// is one). Counted where the layer calls cairo, not inside cairo.
struct CairoReach {
  double farthest = 0;  // NaN when a value that is not a number reached cairo
  double widest = 0;
  double largestFont = 0;
  long steps = 0;
};

// Watches the calls made until the next Stop; one watch at a time.
void StartWatchingCairo();
CairoReach StopWatchingCairo();
