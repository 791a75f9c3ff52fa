#pragma once

// One second-order section of the BS.1770 K-weighting with its state.
// Plain record: Design sets the coefficients, ClearState the history.
struct KFilterStage {
  // Bilinear-transform design of both K-weighting stages (high shelf, high-pass) for the rate.
  static void Design(KFilterStage& shelf, KFilterStage& highPass, double sampleRate);

  void ClearState() { x1 = x2 = y1 = y2 = 0.0; }

  // The tiny guard added to input and output keeps the recursion out of denormals.
  static constexpr double kGuard = 1e-25;

  // One sample.
  inline double Process(double x) {
    x = x + kGuard;
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    y = y + kGuard;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  double x1, x2;              // previous two inputs, guard included
  double y1, y2;              // previous two outputs, guard included
  double b0, b1, b2, a1, a2;  // normalised coefficients, a0 = 1
};
