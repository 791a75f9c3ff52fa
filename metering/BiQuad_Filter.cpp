/*
 * Turns a design type, frequency, Q, gain and rate into the six coefficients of a second-order
 * section. Init clears the signal history, derives the terms the types share, and one branch of
 * the switch fills the coefficients. The recursion in the header reads them on every sample, so
 * Init has to run before the first Process.
 */
#include "BiQuad_Filter.h"

#include <cmath>

namespace {
const double kPi = 3.14159265358979323846;

// Bandwidth correction of the band-pass design against the sample-rate ratio
// r = f / rate; each later bracket that holds replaces the value.
double BandwidthCorrection(double r) {
  // At r = 0.3 the first three brackets hold and the third decides: 1.22 - 5 * 0.006 = 1.19.
  double k = 1.0;
  if (r > 0.125) k = (r - 0.125) * 0.8000000000000007 + 1.0;
  if (r > 0.25) k = (r - 0.25) * 2.7272727272727257 + 1.1;
  if (r > 0.294) k = (r - 0.294) * (-5.0) + 1.22;
  if (r > 0.306) k = (r - 0.306) * (-3.3333333333333335) + 1.16;
  if (r > 0.312) k = (r - 0.312) * (-3.8095238095238075) + 1.14;
  if (r > 0.375) k = (r - 0.375) * (-1.3333333333333328) + 0.9;
  if (r > 0.45) k = (r - 0.45) * (-1.000000000000001) + 0.8;
  if (r > 0.5) k = 0.75;
  return k;
}
}  // namespace

void BiQuad_Filter::ClearState() {
  for (double& s : mState) s = 0.0;
}

void BiQuad_Filter::Init(int type, double f, double Q, double gainDb, double sampleRate) {
  // History left from former coefficients would otherwise leak into the new design's first
  // outputs.
  ClearState();
  mType = type;

  // A frequency beyond half the rate is drawn back to 1 Hz under it: 30000 at 44100 becomes 22049.
  if (f > sampleRate / 2.0) f = sampleRate / 2.0 - 1.0;

  const double w = 2.0 * kPi * f / sampleRate;
  // Two steps run per input sample for type 1, which halves the angle per step.
  const double wd = (type == 1) ? w / 2.0 : w;
  const double c = std::cos(wd);
  const double alpha = std::sin(wd) / (2.0 * Q);
  // A is the square root of the linear gain, because the shelves reach A * A: 12 dB gives A =
  // 1.995 and a shelf gain of 3.98.
  const double A = std::pow(10.0, gainDb / 40.0);
  const double sqrtA2alpha = 2.0 * std::sqrt(A) * alpha;

  switch (type) {
    case 0:  // high-pass
      mB0 = (1.0 + c) / 2.0;
      mB1 = -(1.0 + c);
      mB2 = (1.0 + c) / 2.0;
      mA0 = 1.0 + alpha;
      mA1 = -2.0 * c;
      mA2 = 1.0 - alpha;
      break;

    case 1:  // low-pass at twice the rate
      mB0 = (1.0 - c) / 2.0;
      mB1 = 1.0 - c;
      mB2 = (1.0 - c) / 2.0;
      mA0 = 1.0 + alpha;
      mA1 = -2.0 * c;
      mA2 = 1.0 - alpha;
      break;

    case 2:  // peaking design with prescribed Nyquist gain, G0 = 0, G = 1, GB = 1/sqrt(2)
    {
      const double GB2 = 0.5000000000000001;
      const double F = 0.4999999999999999;  // 1 - GB^2
      const double w0 = w;
      const double r = f / sampleRate;
      const double Dw = 2.0 * std::atan(std::sin(w0 / 2.0) / Q) * BandwidthCorrection(r);
      const double m = Dw * Dw * 4.93480220054468 / 0.4999999999999999;
      const double e = w0 * w0 - kPi * kPi;
      const double G1 = std::sqrt(m / (m + e * e));
      const double G11 = std::fabs(1.0 - G1 * G1);
      const double F11 = std::fabs(GB2 - G1 * G1);
      const double G01 = 1.0;
      const double F01 = GB2;
      const double t = std::tan(w0 / 2.0);
      const double W2 = std::sqrt(G11) * (t * t);
      const double DW = (1.0 + std::sqrt(GB2 / F11) * W2) * std::tan(Dw / 2.0);
      const double C = F11 * (DW * DW) - 2.0 * W2 * (F01 - std::sqrt(F11 * GB2));
      const double D = 2.0 * W2 * (G01 - std::sqrt(G11));
      const double Ac = std::sqrt((C + D) / F);
      const double Bc = std::sqrt((C + GB2 * D) / F);
      const double n = 1.0 + W2 + Ac;
      // These three sum to 0, which blocks DC. With alternating signs the numerator gives 4 * G1 /
      // n and the denominator 4 / n, so the gain at half the rate is G1.
      mB0 = (G1 + Bc) / n;
      mB1 = -2.0 * G1 / n;
      mB2 = (G1 - Bc) / n;
      mA0 = 1.0;
      mA1 = -2.0 * (1.0 - W2) / n;
      mA2 = (1.0 + W2 - Ac) / n;
      break;
    }

    case 4:  // low shelf
      mB0 = A * ((A + 1.0) - (A - 1.0) * c + sqrtA2alpha);
      mB1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
      mB2 = A * ((A + 1.0) - (A - 1.0) * c - sqrtA2alpha);
      mA0 = (A + 1.0) + (A - 1.0) * c + sqrtA2alpha;
      mA1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
      mA2 = (A + 1.0) + (A - 1.0) * c - sqrtA2alpha;
      break;

    case 5:
    case 6:  // high shelf
      // Mirror of the low shelf: unity gain at DC, A * A at half the rate.
      mB0 = A * ((A + 1.0) + (A - 1.0) * c + sqrtA2alpha);
      mB1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
      mB2 = A * ((A + 1.0) + (A - 1.0) * c - sqrtA2alpha);
      mA0 = (A + 1.0) - (A - 1.0) * c + sqrtA2alpha;
      mA1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
      mA2 = (A + 1.0) - (A - 1.0) * c - sqrtA2alpha;
      break;

    default:  // no such design: pass the input through
      mB0 = 1.0;
      mB1 = 0.0;
      mB2 = 0.0;
      mA0 = 1.0;
      mA1 = 0.0;
      mA2 = 0.0;
      break;
  }
}
