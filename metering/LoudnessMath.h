#pragma once

#include <cmath>

// Loudness of a mean square: 10 log10(m) - 0.691, floored at -144 for (near) silence.
// The factor is 10 / ln 10 cut to ten digits, as the readouts have always used it.
inline double MeanSquareToLoudness(double m) {
  if (std::fabs(m) <= 4.667e-15) return -144.0;
  return std::log(m) * 4.342944819 - 0.691;
}
