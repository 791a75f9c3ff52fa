#pragma once
// Points, sizes and deltas come from the window system as floating point; an editor position
// is an int. A value beyond the int range keeps its sign at the limit, NaN gives 0.
#include <climits>
#include <cmath>

// The value truncated towards zero and held within the int range.
inline int SaturatingInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}
