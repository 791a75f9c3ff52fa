#pragma once

#include "VectorUnit.h"

// One second-order section of the BS.1770 K-weighting with its state.
// Plain record: Design sets the coefficients, ClearState the history.
struct KFilterStage {
  // Bilinear-transform design of both K-weighting stages (high shelf, high-pass) for the rate.
  static void Design(KFilterStage& shelf, KFilterStage& highPass, double sampleRate);

  void ClearState() { x1 = x2 = y1 = y2 = 0.0; }

  // The tiny guard added to input and output keeps the recursion out of denormals.
  static constexpr double kGuard = 1e-25;

  // One sample. The reference the audio path's kernels equal bit for bit; the EBU meter's audio
  // path runs the stages in EBUMM6::ProcessFrames.
  inline double Process(double x) {
    Step(*this, x, kGuard);
    return x;
  }

  // The recursion of a stage s, of one sample (a KFilterStage) or of samples side by side in
  // lanes with its state and design (lanes::KStage), in the same arithmetic: x in, y out, the
  // guard added to the input and to the output.
  template <typename Stage, typename Value>
  static VEXLORA_KERNEL_INLINE void Step(Stage& s, Value& x, double guard) {
    const Value in = x + guard;
    Value y = s.b0 * in + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
    y = y + guard;
    s.x2 = s.x1;
    s.x1 = in;
    s.y2 = s.y1;
    s.y1 = y;
    x = y;
  }

  double x1, x2;              // previous two inputs, guard included
  double y1, y2;              // previous two outputs, guard included
  double b0, b1, b2, a1, a2;  // normalised coefficients, a0 = 1
};
