#pragma once

// One second-order section of the RMS meter's weighting filters.
//
// Plain class: no constructor, set up by Init. Coefficients are kept as designed
// (not normalised); the section divides by a0 on every sample.
//
// Design types:
//   0    high-pass
//   1    low-pass designed at twice the rate; the section also runs at twice the
//        rate (each input is followed by a stuffed zero, the second output is kept)
//   2    band-pass with prescribed Nyquist gain (peak 1 at f, gain G1 at Nyquist)
//   4    low shelf (gainDb)
//   5, 6 high shelf (gainDb)
class BiQuad_Filter {
 public:
  // Tiny constant added to every section's input and output, so the recursion
  // never runs into denormal numbers in silence.
  static constexpr double kGuard = 1e-24;

  // Zeroes the state, stores the type and designs the coefficients for the rate.
  void Init(int type, double f, double Q, double gainDb, double sampleRate);

  // Zeroes the signal history; the design stays.
  void ClearState();

  // One base-rate sample through the section.
  inline double Process(double v);

  // Signal history: x1, x2, x (last input), y1, y2, y (last output), then six unused.
  double mState[12];
  int mType;             // design type (above); 1 also runs the section at twice the rate
  double mB0, mB1, mB2;  // numerator coefficients as designed
  double mA0, mA1, mA2;  // denominator coefficients as designed; every output is divided by mA0

 private:
  // One step of the recursion with an input that already carries its guard.
  inline double Tick(double in);
};

inline double BiQuad_Filter::Tick(double in) {
  double* s = mState;
  const double y = (mB0 * in + mB1 * s[0] + mB2 * s[1] - mA1 * s[3] - mA2 * s[4]) / mA0 + kGuard;
  s[1] = s[0];
  s[0] = in;
  s[2] = in;
  s[4] = s[3];
  s[3] = y;
  s[5] = y;
  return y;
}

inline double BiQuad_Filter::Process(double v) {
  const double y = Tick(v + kGuard);
  if (mType != 1) return y;

  // Second half of the doubled rate: the stuffed zero (plus its guard).
  const double y2 = Tick(kGuard);
  // Zero stuffing halves the level; the factor 2 gives unity gain at DC.
  return 2.0 * y2;
}
