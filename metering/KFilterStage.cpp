#include "KFilterStage.h"

#include <cmath>

namespace {
// Analog prototype (Vh s^2 + (Vb / Q) s + Vl) / (s^2 + s / Q + 1), prewarped by
// K = tan(c / rate), with c = pi f0.
void DesignStage(KFilterStage& k, double c, double Q, double Vh, double Vb, double Vl, double rate) {
  const double K = std::tan(c / rate);
  const double a0 = K * K + K / Q + 1.0;
  k.a1 = 2.0 * (K * K - 1.0) / a0;
  k.a2 = (K * K - K / Q + 1.0) / a0;
  k.b0 = (Vl * K * K + Vb * K / Q + Vh) / a0;
  k.b1 = 2.0 * (Vl * K * K - Vh) / a0;
  k.b2 = (Vl * K * K - Vb * K / Q + Vh) / a0;
}
}  // namespace

void KFilterStage::Design(KFilterStage& shelf, KFilterStage& highPass, double sampleRate) {
  DesignStage(shelf, 5284.078578647624, 0.70717523695542, 1.58486470113086, 1.25872093023256, 1.0, sampleRate);
  DesignStage(highPass, 119.80611514558424, 0.50032703732504, 1.00499489871469, 0.0, 0.0, sampleRate);
}
