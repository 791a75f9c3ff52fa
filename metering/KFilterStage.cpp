#include "KFilterStage.h"

#include <cmath>

#include "LaneGroups.h"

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
// Channels [First, First + N) of the frames through both stages.
template <typename Lanes, int First, int N>
struct StagesOf {
  lanes::KStage<Lanes, N> shelf, highPass;

  VEXLORA_KERNEL_INLINE void Take(KFilterStage* s, KFilterStage* h, const double*, double*) {
    shelf.Take([&](int k) -> KFilterStage& { return s[First + k]; });
    highPass.Take([&](int k) -> KFilterStage& { return h[First + k]; });
  }
  VEXLORA_KERNEL_INLINE void Give(KFilterStage* s, KFilterStage* h, const double*, double*) const {
    shelf.Give([&](int k) -> KFilterStage& { return s[First + k]; });
    highPass.Give([&](int k) -> KFilterStage& { return h[First + k]; });
  }
  VEXLORA_KERNEL_INLINE void Frame(int i, KFilterStage*, KFilterStage*, const double* frames, double* y) {
    Lanes x = {};
    for (int k = 0; k < N; ++k) x[k] = frames[6 * i + First + k];
    shelf.Step(x, KFilterStage::kGuard);
    highPass.Step(x, KFilterStage::kGuard);
    for (int k = 0; k < N; ++k) y[8 * i + First + k] = x[k];
  }
};

void PortableWeightingRun(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n, int count,
                          double* y) {
  lanes::RunChannels<StagesOf, false>(count, n, shelf, highPass, frames, y);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxWeightingRun(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n,
                                        int count, double* y) {
  lanes::RunChannels<StagesOf, true>(count, n, shelf, highPass, frames, y);
}
#endif
}  // namespace

void KFilterStage::ProcessRun(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n, int count,
                              double* y) {
  if (n <= 0 || count <= 0) return;
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) return AvxWeightingRun(shelf, highPass, frames, n, count, y);
#endif
  PortableWeightingRun(shelf, highPass, frames, n, count, y);
}
