#include "ChannelPeakHold.h"

#include <cmath>

#include "LaneGroups.h"

void ChannelPeakHold::Init(double sampleRate) {
  mBarRelease = std::pow(10.0, 1.0 / (0.5 * sampleRate));
  Reset();
}

namespace {
// The smallest bar whose fall by release does not go below DBL_MIN: the division rounds
// monotonically, so a bar falls below DBL_MIN exactly when it lies below this floor.
double FallFloor(double release) {
  if (!(release > 0.0) || !std::isfinite(release)) return 0.0;  // Update's comparison decides alone
  double b = DBL_MIN * release;
  while (b > 0.0 && b / release >= DBL_MIN) b = std::nextafter(b, 0.0);
  while (b / release < DBL_MIN) b = std::nextafter(b, HUGE_VAL);
  return b;
}

// The holds of channels [First, First + N) in lanes.
template <typename Lanes, int First, int N>
struct HoldsOf {
  typedef long long Bits __attribute__((vector_size(sizeof(Lanes))));

  Lanes hold = {}, bar = {}, release, floor = {};

  VEXLORA_KERNEL_INLINE void Take(ChannelPeakHold* h, const double*) {
    SplatLanes(release, 1.0);
    for (int k = 0; k < N; ++k) {
      hold[k] = h[First + k].mHold.load(std::memory_order_relaxed);
      bar[k] = h[First + k].mBar.load(std::memory_order_relaxed);
      release[k] = h[First + k].mBarRelease;
      floor[k] = FallFloor(release[k]);
    }
  }
  VEXLORA_KERNEL_INLINE void Give(ChannelPeakHold* h, const double*) const {
    for (int k = 0; k < N; ++k) {
      h[First + k].mHold.store(hold[k], std::memory_order_relaxed);
      h[First + k].mBar.store(bar[k], std::memory_order_relaxed);
    }
  }
  // Update's arithmetic in every lane. Whether the bar falls below DBL_MIN is told by the bar
  // itself, beside the division rather than after it, so that one frame waits for the next
  // only by the division: the same bars, to the bit (a NaN bar stays NaN, as it does there).
  VEXLORA_KERNEL_INLINE void Frame(int i, ChannelPeakHold*, const double* levels) {
    Lanes level = {};
    for (int k = 0; k < N; ++k) level[k] = levels[8 * i + First + k];
    hold = level > hold ? level : hold;
    const Lanes fall = bar / release;
    const Lanes rise = level > bar ? level : Lanes{};
    const Lanes risen = rise < DBL_MIN ? Lanes{} : rise;
    const Bits falls = (level > bar) | (bar < floor);  // the fall is not taken, or flushed
    bar = (Lanes)(((Bits)fall & ~falls) | (Bits)risen);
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
