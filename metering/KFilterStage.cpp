#include "KFilterStage.h"

#include <cmath>

#include "VectorUnit.h"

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

namespace {
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

// One stage on the first N of the W channels of s, the lanes from N on idle as zeros; x comes
// in and goes out as y. The lanes do Process's arithmetic in its order.
template <typename Lanes, int W, int N>
VEXLORA_KERNEL_INLINE void Stage(KFilterStage* s, Lanes& x) {
  Lanes x1 = {}, x2 = {}, y1 = {}, y2 = {};
  for (int k = 0; k < N; ++k) {
    x1[k] = s[k].x1;
    x2[k] = s[k].x2;
    y1[k] = s[k].y1;
    y2[k] = s[k].y2;
  }
  const KFilterStage& c = s[0];
  const Lanes in = x + 1e-25;
  Lanes y = c.b0 * in + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
  y = y + 1e-25;
  for (int k = 0; k < N; ++k) {
    s[k].x2 = x1[k];
    s[k].x1 = in[k];
    s[k].y2 = y1[k];
    s[k].y1 = y[k];
  }
  x = y;
}

template <typename Lanes, int W, int N>
VEXLORA_KERNEL_INLINE void BothStages(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y) {
  Lanes v = {};
  for (int k = 0; k < N; ++k) v[k] = x[k];
  Stage<Lanes, W, N>(shelf, v);
  Stage<Lanes, W, N>(highPass, v);
  for (int k = 0; k < N; ++k) y[k] = v[k];
}

// Channels 0-3 in four lanes, 4 and 5 in two.
VEXLORA_KERNEL_INLINE void Channels(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y,
                                    int count) {
  switch (count) {
    case 1:
      return BothStages<Lanes2, 2, 1>(shelf, highPass, x, y);
    case 2:
      return BothStages<Lanes2, 2, 2>(shelf, highPass, x, y);
    case 3:
      return BothStages<Lanes4, 4, 3>(shelf, highPass, x, y);
    case 4:
      return BothStages<Lanes4, 4, 4>(shelf, highPass, x, y);
    case 5:
      BothStages<Lanes4, 4, 4>(shelf, highPass, x, y);
      return BothStages<Lanes2, 2, 1>(shelf + 4, highPass + 4, x + 4, y + 4);
    default:
      BothStages<Lanes4, 4, 4>(shelf, highPass, x, y);
      return BothStages<Lanes2, 2, 2>(shelf + 4, highPass + 4, x + 4, y + 4);
  }
}

void PortableChannels(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y, int count) {
  Channels(shelf, highPass, x, y, count);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxChannels(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y,
                                    int count) {
  Channels(shelf, highPass, x, y, count);
}
#endif
}  // namespace

void KFilterStage::ProcessChannels(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y, int count) {
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) return AvxChannels(shelf, highPass, x, y, count);
#endif
  PortableChannels(shelf, highPass, x, y, count);
}
