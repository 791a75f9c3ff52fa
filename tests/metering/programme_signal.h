#pragma once
// A deterministic programme-like 5.1 signal for the reference comparisons: dialogue in the
// centre with a syllable rhythm, music and effects on left and right, ambience in the
// surrounds and rumble on the LFE, through quiet, normal and loud scenes with smooth changes.

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace programme {
// Interleaved 6-channel frames (L, R, C, LFE, Ls, Rs).
inline std::vector<double> Make51(double seconds, double rate, unsigned seed = 42) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<double> out(frames * 6, 0.0);
  std::mt19937 gen(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  // Scene gains (dB) at breakpoints in seconds, faded linearly in between.
  const double points[][2] = {{0, -30},  {8, -30},  {9, -18},  {16, -16}, {17, -50},
                              {22, -52}, {23, -14}, {30, -12}, {31, -26}, {1e9, -26}};
  double lp[6] = {}, lp2[6] = {};
  const double cutoff[6] = {0.2, 0.25, 0.35, 0.01, 0.08, 0.1};  // one-pole coefficients
  const double level[6] = {0.5, 0.5, 0.7, 0.8, 0.25, 0.25};
  size_t seg = 0;
  for (size_t n = 0; n < frames; ++n) {
    const double t = n / rate;
    while (t > points[seg + 1][0]) ++seg;
    const double f = (t - points[seg][0]) / (points[seg + 1][0] - points[seg][0]);
    const double gain = std::pow(10.0, (points[seg][1] + f * (points[seg + 1][1] - points[seg][1])) / 20.0);
    const double syllables = 0.55 + 0.45 * std::sin(2.0 * M_PI * 4.3 * t) * std::sin(2.0 * M_PI * 0.7 * t);
    const double music = 0.3 * std::sin(2.0 * M_PI * 220.0 * t) + 0.2 * std::sin(2.0 * M_PI * 331.0 * t);
    for (int c = 0; c < 6; ++c) {
      lp[c] += cutoff[c] * (white(gen) - lp[c]);
      lp2[c] += cutoff[c] * (lp[c] - lp2[c]);
      double v = level[c] * (c == 3 ? 6.0 * lp2[c] : lp[c] + 0.3 * (lp[c] - lp2[c]));
      if (c == 2) v *= syllables;
      if (c < 2) v += music * (t > 8 && t < 17 ? 1.0 : 0.2);
      out[n * 6 + c] = gain * v;
    }
  }
  return out;
}
}  // namespace programme
