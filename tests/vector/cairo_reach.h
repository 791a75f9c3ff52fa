#pragma once
// What the vector layer hands to cairo while a draw is watched: how far beyond the surface its
// points, arcs and stroke widths reach (in surfaces, the larger of its width and height) and
// how many path steps it hands over. Counted where the layer calls cairo, not inside cairo.
struct CairoReach {
  double farthest = 0;  // NaN when a value that is not a number reached cairo
  double widest = 0;
  long steps = 0;
};

// Watches the calls made until the next Stop; one watch at a time.
void StartWatchingCairo();
CairoReach StopWatchingCairo();
