#include "ChannelPeakHold.h"

#include <cmath>

#include "LaneGroups.h"

void ChannelPeakHold::Init(double sampleRate) {
  mBarRelease = std::pow(10.0, 1.0 / (0.5 * sampleRate));
  Reset();
}

namespace {
// The holds of channels [First, First + N) in lanes.
template <typename Lanes, int First, int N>
struct HoldsOf {
  Lanes hold = {}, bar = {}, release;

  VEXLORA_KERNEL_INLINE void Take(ChannelPeakHold* h, const double*) {
    SplatLanes(release, 1.0);
    for (int k = 0; k < N; ++k) {
      hold[k] = h[First + k].mHold.load(std::memory_order_relaxed);
      bar[k] = h[First + k].mBar.load(std::memory_order_relaxed);
      release[k] = h[First + k].mBarRelease;
    }
  }
  VEXLORA_KERNEL_INLINE void Give(ChannelPeakHold* h, const double*) const {
    for (int k = 0; k < N; ++k) {
      h[First + k].mHold.store(hold[k], std::memory_order_relaxed);
      h[First + k].mBar.store(bar[k], std::memory_order_relaxed);
    }
  }
  // Update's arithmetic in every lane.
  VEXLORA_KERNEL_INLINE void Frame(int i, ChannelPeakHold*, const double* levels) {
    Lanes level = {};
    for (int k = 0; k < N; ++k) level[k] = levels[8 * i + First + k];
    hold = level > hold ? level : hold;
    const Lanes fall = bar / release;
    Lanes next = level > bar ? level : fall;
    next = next < DBL_MIN ? Lanes{} : next;
    bar = next;
  }
};

void PortableHoldRun(ChannelPeakHold* holds, int count, const double* levels, int n) {
  lanes::RunChannels<HoldsOf, false>(count, n, holds, levels);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxHoldRun(ChannelPeakHold* holds, int count, const double* levels, int n) {
  lanes::RunChannels<HoldsOf, true>(count, n, holds, levels);
}
#endif
}  // namespace

void ChannelPeakHold::UpdateRun(ChannelPeakHold* holds, int count, const double* levels, int n) {
  if (n <= 0 || count <= 0) return;
#if VEXLORA_HAVE_AVX_KERNELS
  if (ActiveVectorUnit() == VectorUnit::Avx) return AvxHoldRun(holds, count, levels, n);
#endif
  PortableHoldRun(holds, count, levels, n);
}
