#include "ChannelPeakHold.h"

#include <cmath>
#include <type_traits>

#include "VectorUnit.h"

void ChannelPeakHold::Init(double sampleRate) {
  mBarRelease = std::pow(10.0, 1.0 / (0.5 * sampleRate));
  Reset();
}

namespace {
// Channels [First, First + N) in lanes; lanes from N on stay idle.
template <typename Lanes, int First, int N>
struct HoldLanes {
  Lanes hold = {}, bar = {}, release;

  VEXLORA_KERNEL_INLINE void Take(const ChannelPeakHold* h) {
    SplatLanes(release, 1.0);
    for (int k = 0; k < N; ++k) {
      hold[k] = h[First + k].mHold.load(std::memory_order_relaxed);
      bar[k] = h[First + k].mBar.load(std::memory_order_relaxed);
      release[k] = h[First + k].mBarRelease;
    }
  }
  VEXLORA_KERNEL_INLINE void Give(ChannelPeakHold* h) const {
    for (int k = 0; k < N; ++k) {
      h[First + k].mHold.store(hold[k], std::memory_order_relaxed);
      h[First + k].mBar.store(bar[k], std::memory_order_relaxed);
    }
  }
  // Update's arithmetic in every lane.
  VEXLORA_KERNEL_INLINE void Frame(const double* levels) {
    Lanes level = {};
    for (int k = 0; k < N; ++k) level[k] = levels[First + k];
    hold = level > hold ? level : hold;
    const Lanes fall = bar / release;
    Lanes next = level > bar ? level : fall;
    next = next < DBL_MIN ? Lanes{} : next;
    bar = next;
  }
};

// Channels in pairs of lanes, or 0-3 in four and 4-5 in two.
template <int Count, bool Wide>
VEXLORA_KERNEL_INLINE void RunOf(ChannelPeakHold* holds, const double* levels, int n) {
  constexpr bool kFour = Wide && Count > 2;
  typedef typename std::conditional<kFour, Lanes4, Lanes2>::type FirstLanes;
  constexpr int kFirst = kFour ? (Count < 4 ? Count : 4) : (Count < 2 ? Count : 2);
  constexpr int kRest = Count - kFirst;
  HoldLanes<FirstLanes, 0, kFirst> first;
  HoldLanes<Lanes2, kFirst, (kRest < 2 ? (kRest > 0 ? kRest : 1) : 2)> second;
  HoldLanes<Lanes2, kFirst + 2, (kRest > 2 ? kRest - 2 : 1)> third;
  first.Take(holds);
  if constexpr (kRest > 0) second.Take(holds);
  if constexpr (kRest > 2) third.Take(holds);
  for (int i = 0; i < n; ++i) {
    first.Frame(levels + 8 * i);
    if constexpr (kRest > 0) second.Frame(levels + 8 * i);
    if constexpr (kRest > 2) third.Frame(levels + 8 * i);
  }
  first.Give(holds);
  if constexpr (kRest > 0) second.Give(holds);
  if constexpr (kRest > 2) third.Give(holds);
}

template <bool Wide>
VEXLORA_KERNEL_INLINE void Run(ChannelPeakHold* holds, int count, const double* levels, int n) {
  switch (count) {
    case 1:
      return RunOf<1, Wide>(holds, levels, n);
    case 2:
      return RunOf<2, Wide>(holds, levels, n);
    case 3:
      return RunOf<3, Wide>(holds, levels, n);
    case 4:
      return RunOf<4, Wide>(holds, levels, n);
    case 5:
      return RunOf<5, Wide>(holds, levels, n);
    default:
      return RunOf<6, Wide>(holds, levels, n);
  }
}

void PortableHoldRun(ChannelPeakHold* holds, int count, const double* levels, int n) {
  Run<false>(holds, count, levels, n);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxHoldRun(ChannelPeakHold* holds, int count, const double* levels, int n) {
  Run<true>(holds, count, levels, n);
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
