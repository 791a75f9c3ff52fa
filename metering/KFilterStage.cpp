#include "KFilterStage.h"

#include <cmath>
#include <type_traits>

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

// The state of one stage of the channels in lanes, with the design in every lane.
template <typename Lanes>
struct StageLanes {
  Lanes x1, x2, y1, y2;
  Lanes b0, b1, b2, a1, a2;

  VEXLORA_KERNEL_INLINE void Take(const KFilterStage* s, int n) {
    x1 = x2 = y1 = y2 = Lanes{};
    for (int k = 0; k < n; ++k) {
      x1[k] = s[k].x1;
      x2[k] = s[k].x2;
      y1[k] = s[k].y1;
      y2[k] = s[k].y2;
    }
    SplatLanes(b0, s[0].b0);
    SplatLanes(b1, s[0].b1);
    SplatLanes(b2, s[0].b2);
    SplatLanes(a1, s[0].a1);
    SplatLanes(a2, s[0].a2);
  }
  VEXLORA_KERNEL_INLINE void Give(KFilterStage* s, int n) const {
    for (int k = 0; k < n; ++k) {
      s[k].x1 = x1[k];
      s[k].x2 = x2[k];
      s[k].y1 = y1[k];
      s[k].y2 = y2[k];
    }
  }
  // x in, y out: Process's arithmetic in its order.
  VEXLORA_KERNEL_INLINE void Step(Lanes& x) {
    const Lanes in = x + 1e-25;
    Lanes y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    y = y + 1e-25;
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    x = y;
  }
};

// Lanes [first, first + N) of the frames through both stages.
template <typename Lanes, int First, int N>
struct ChannelGroup {
  StageLanes<Lanes> shelf, highPass;

  VEXLORA_KERNEL_INLINE void Take(const KFilterStage* s, const KFilterStage* h) {
    shelf.Take(s + First, N);
    highPass.Take(h + First, N);
  }
  VEXLORA_KERNEL_INLINE void Give(KFilterStage* s, KFilterStage* h) const {
    shelf.Give(s + First, N);
    highPass.Give(h + First, N);
  }
  VEXLORA_KERNEL_INLINE void Frame(const double* frame, double* y) {
    Lanes x = {};
    for (int k = 0; k < N; ++k) x[k] = frame[First + k];
    shelf.Step(x);
    highPass.Step(x);
    StoreLanes(y + First, x);
  }
};

template <int Count>
VEXLORA_KERNEL_INLINE void RunOf(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n, double* y) {
  constexpr int kLow = Count < 4 ? Count : 4;  // channels 0-3 (or 0-1 alone) in the first group
  typedef typename std::conditional<(Count <= 2), Lanes2, Lanes4>::type LowLanes;
  ChannelGroup<LowLanes, 0, kLow> low;
  ChannelGroup<Lanes2, 4, (Count > 4 ? Count - 4 : 1)> high;  // channels 4-5, when used
  low.Take(shelf, highPass);
  if constexpr (Count > 4) high.Take(shelf, highPass);
  for (int i = 0; i < n; ++i) {
    low.Frame(frames + 6 * i, y + 8 * i);
    if constexpr (Count > 4) high.Frame(frames + 6 * i, y + 8 * i);
  }
  low.Give(shelf, highPass);
  if constexpr (Count > 4) high.Give(shelf, highPass);
}

VEXLORA_KERNEL_INLINE void Run(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n, int count,
                               double* y) {
  switch (count) {
    case 1:
      return RunOf<1>(shelf, highPass, frames, n, y);
    case 2:
      return RunOf<2>(shelf, highPass, frames, n, y);
    case 3:
      return RunOf<3>(shelf, highPass, frames, n, y);
    case 4:
      return RunOf<4>(shelf, highPass, frames, n, y);
    case 5:
      return RunOf<5>(shelf, highPass, frames, n, y);
    default:
      return RunOf<6>(shelf, highPass, frames, n, y);
  }
}

void PortableWeightingRun(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n, int count,
                          double* y) {
  Run(shelf, highPass, frames, n, count, y);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxWeightingRun(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n,
                                        int count, double* y) {
  Run(shelf, highPass, frames, n, count, y);
}
#endif

void PortableWeighting(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y, int count) {
  Channels(shelf, highPass, x, y, count);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxWeighting(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y,
                                     int count) {
  Channels(shelf, highPass, x, y, count);
}
#endif
}  // namespace

void KFilterStage::ProcessChannels(KFilterStage* shelf, KFilterStage* highPass, const double* x, double* y, int count) {
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) return AvxWeighting(shelf, highPass, x, y, count);
#endif
  PortableWeighting(shelf, highPass, x, y, count);
}

void KFilterStage::ProcessRun(KFilterStage* shelf, KFilterStage* highPass, const double* frames, int n, int count,
                              double* y) {
  if (n <= 0 || count <= 0) return;
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) return AvxWeightingRun(shelf, highPass, frames, n, count, y);
#endif
  PortableWeightingRun(shelf, highPass, frames, n, count, y);
}
