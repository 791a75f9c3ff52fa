#pragma once
// Channels side by side in vector lanes for the kernels that run a meter's channels over many
// frames: the channels in groups of lanes (pairs on the portable unit; 0-3 and 4-5 with AVX),
// each group's state held in its lanes from the first frame to the last, and the recursive
// sections the weighting filters are made of, lane by lane in their scalar arithmetic.
#include <cfloat>
#include <type_traits>

#include "BiQuad_Filter.h"
#include "ChannelPeakHold.h"
#include "KFilterStage.h"
#include "VectorUnit.h"

#if VEXLORA_HAVE_AVX_KERNELS
#include <immintrin.h>
#endif

namespace lanes {
// Channels [First, First + N) of the frame at frames + at into lanes 0 to N - 1 (the rest 0),
// and back.
template <int First, int N, typename Lanes>
VEXLORA_KERNEL_INLINE void LoadChannels(Lanes& x, const double* frames, int at) {
  x = Lanes{};
  for (int k = 0; k < N; ++k) x[k] = frames[at + First + k];
}
template <int First, int N, typename Lanes>
VEXLORA_KERNEL_INLINE void StoreChannels(double* frames, int at, const Lanes& x) {
  for (int k = 0; k < N; ++k) frames[at + First + k] = x[k];
}

#if VEXLORA_HAVE_AVX_KERNELS
// At 512 bits, all of a frame's channels in one vector: loaded under a mask, stored whole, the
// lanes past N with what was made of nothing (for the last part that writes the frame's lanes).
template <int First, int N>
VEXLORA_TARGET_AVX512 inline void LoadChannels(Lanes8& x, const double* frames, int at) {
  static_assert(First == 0, "all of a frame's channels");
  x = (Lanes8)_mm512_maskz_loadu_pd((1u << N) - 1, frames + at);
}
template <int First, int N>
VEXLORA_TARGET_AVX512 inline void StoreChannels(double* frames, int at, const Lanes8& x) {
  static_assert(First == 0, "all of a frame's channels");
  _mm512_storeu_pd(frames + at, (__m512d)x);
}
#endif

// A tail that does nothing.
struct NoTail {
  template <typename Count>
  VEXLORA_KERNEL_INLINE void operator()(Count, int) const {}
};

// Count channels (1 to 6) over n frames: Group<Lanes, First, N> takes its state from the
// channels [First, First + N), steps frame by frame and gives the state back; args go to all.
// After the groups' step of frame i comes tail(std::integral_constant<int, Count>(), i).
template <template <typename, int, int> class Group, int Count, bool Wide, typename Tail, typename... Args>
VEXLORA_KERNEL_INLINE void RunGroupsThen(int n, Tail& tail, Args&... args) {
  constexpr bool kFour = Wide && Count > 2;
  constexpr int k1 = kFour ? (Count < 4 ? Count : 4) : (Count < 2 ? Count : 2);
  constexpr int k2 = Count - k1 < 2 ? Count - k1 : 2;
  constexpr int k3 = Count - k1 - k2;
  typedef typename std::conditional<kFour, Lanes4, Lanes2>::type FirstLanes;
  Group<FirstLanes, 0, k1> g1;
  Group<Lanes2, k1, (k2 > 0 ? k2 : 1)> g2;
  Group<Lanes2, k1 + k2, (k3 > 0 ? k3 : 1)> g3;
  g1.Take(args...);
  if constexpr (k2 > 0) g2.Take(args...);
  if constexpr (k3 > 0) g3.Take(args...);
  for (int i = 0; i < n; ++i) {
    g1.Frame(i, args...);
    if constexpr (k2 > 0) g2.Frame(i, args...);
    if constexpr (k3 > 0) g3.Frame(i, args...);
    tail(std::integral_constant<int, Count>(), i);
  }
  g1.Give(args...);
  if constexpr (k2 > 0) g2.Give(args...);
  if constexpr (k3 > 0) g3.Give(args...);
}

template <template <typename, int, int> class Group, bool Wide, typename Tail, typename... Args>
VEXLORA_KERNEL_INLINE void RunChannelsThen(int count, int n, Tail& tail, Args&... args) {
  WithChannelCount(count, [&](auto c) VEXLORA_KERNEL_LAMBDA { RunGroupsThen<Group, c.value, Wide>(n, tail, args...); });
}

// The same with nothing after the groups.
template <template <typename, int, int> class Group, int Count, bool Wide, typename... Args>
VEXLORA_KERNEL_INLINE void RunGroups(int n, Args&... args) {
  NoTail tail;
  RunGroupsThen<Group, Count, Wide>(n, tail, args...);
}

template <template <typename, int, int> class Group, bool Wide, typename... Args>
VEXLORA_KERNEL_INLINE void RunChannels(int count, int n, Args&... args) {
  NoTail tail;
  RunChannelsThen<Group, Wide>(count, n, tail, args...);
}

// The holds of channels [First, First + N) in lanes.
template <typename Lanes, int First, int N>
struct Holds {
  typedef long long Bits __attribute__((vector_size(sizeof(Lanes))));

  Lanes hold = {}, bar = {}, release, floor = {};

  VEXLORA_KERNEL_INLINE void Take(ChannelPeakHold* h, const double*) {
    SplatLanes(release, 1.0);
    for (int k = 0; k < N; ++k) {
      hold[k] = h[First + k].mHold.load(std::memory_order_relaxed);
      bar[k] = h[First + k].mBar.load(std::memory_order_relaxed);
      release[k] = h[First + k].mBarRelease;
      floor[k] = h[First + k].mFallFloor;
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
    Lanes level;
    LoadChannels<First, N>(level, levels, 8 * i);
    Step(level);
  }
  // The same on the levels of one frame (lanes past N at 0).
  VEXLORA_KERNEL_INLINE void Step(const Lanes& level) {
    hold = level > hold ? level : hold;
    const Lanes fall = bar / release;
    const Lanes rise = level > bar ? level : Lanes{};
    const Lanes risen = rise < DBL_MIN ? Lanes{} : rise;
    const Bits falls = (level > bar) | (bar < floor);  // the fall is not taken, or flushed
    // Where the fall is taken nothing rises: one select after the division, no masking.
    bar = falls ? risen : fall;
  }
};

// The state and design of a K-weighting stage (KFilterStage) of N channels, the design of the
// first in every lane, for KFilterStage::Step.
template <typename Lanes, int N>
struct KStage {
  Lanes x1 = {}, x2 = {}, y1 = {}, y2 = {};
  Lanes b0, b1, b2, a1, a2;

  template <typename StageOf>
  VEXLORA_KERNEL_INLINE void Take(StageOf stageOf) {
    for (int k = 0; k < N; ++k) {
      const KFilterStage& s = stageOf(k);
      x1[k] = s.x1;
      x2[k] = s.x2;
      y1[k] = s.y1;
      y2[k] = s.y2;
    }
    const KFilterStage& d = stageOf(0);
    SplatLanes(b0, d.b0);
    SplatLanes(b1, d.b1);
    SplatLanes(b2, d.b2);
    SplatLanes(a1, d.a1);
    SplatLanes(a2, d.a2);
  }
  template <typename StageOf>
  VEXLORA_KERNEL_INLINE void Give(StageOf stageOf) const {
    for (int k = 0; k < N; ++k) {
      KFilterStage& s = stageOf(k);
      s.x1 = x1[k];
      s.x2 = x2[k];
      s.y1 = y1[k];
      s.y2 = y2[k];
    }
  }
};

// The K-weighting of channels [First, First + N) of a frame: both stages, shelf then
// high-pass, each in KFilterStage's arithmetic; the inputs in, the outputs out in their places.
template <typename Lanes, int First, int N>
struct KWeighting {
  KStage<Lanes, N> shelf, highPass;

  // The stages of the meter m's channels (its mKShelf and mKHighPass).
  template <typename Meter>
  VEXLORA_KERNEL_INLINE void Take(Meter& m) {
    shelf.Take([&](int k) -> KFilterStage& { return m.mKShelf[First + k]; });
    highPass.Take([&](int k) -> KFilterStage& { return m.mKHighPass[First + k]; });
  }
  template <typename Meter>
  VEXLORA_KERNEL_INLINE void Give(Meter& m) const {
    shelf.Give([&](int k) -> KFilterStage& { return m.mKShelf[First + k]; });
    highPass.Give([&](int k) -> KFilterStage& { return m.mKHighPass[First + k]; });
  }
  // Frame i of six inputs a frame in, of eight lanes a frame out.
  VEXLORA_KERNEL_INLINE void Frame(int i, const double* frames, double* out) {
    Lanes x;
    LoadChannels<First, N>(x, frames, 6 * i);
    KFilterStage::Step(shelf, x, KFilterStage::kGuard);
    KFilterStage::Step(highPass, x, KFilterStage::kGuard);
    StoreChannels<First, N>(out, 8 * i, x);
  }
};

// A weighting section (BiQuad_Filter) of N channels, the design of the first in every lane.
template <typename Lanes, int N>
struct Section {
  Lanes x1 = {}, x2 = {}, y1 = {}, y2 = {};  // mState 0, 1, 3 and 4; 2 and 5 repeat 0 and 3
  Lanes b0, b1, b2, a0, a1, a2;
  bool doubled;  // runs at twice the rate

  template <typename SectionOf>
  VEXLORA_KERNEL_INLINE void Take(SectionOf sectionOf) {
    for (int k = 0; k < N; ++k) {
      const double* s = sectionOf(k).mState;
      x1[k] = s[0];
      x2[k] = s[1];
      y1[k] = s[3];
      y2[k] = s[4];
    }
    const BiQuad_Filter& d = sectionOf(0);
    SplatLanes(b0, d.mB0);
    SplatLanes(b1, d.mB1);
    SplatLanes(b2, d.mB2);
    SplatLanes(a0, d.mA0);
    SplatLanes(a1, d.mA1);
    SplatLanes(a2, d.mA2);
    doubled = d.mType == 1;
  }
  template <typename SectionOf>
  VEXLORA_KERNEL_INLINE void Give(SectionOf sectionOf) const {
    for (int k = 0; k < N; ++k) {
      double* s = sectionOf(k).mState;
      s[0] = s[2] = x1[k];
      s[1] = x2[k];
      s[3] = s[5] = y1[k];
      s[4] = y2[k];
    }
  }
  VEXLORA_KERNEL_INLINE void Tick(Lanes& in) {
    Lanes y = (b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0 + BiQuad_Filter::kGuard;
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    in = y;
  }
  // BiQuad_Filter::Process: x in, y out.
  VEXLORA_KERNEL_INLINE void Process(Lanes& x) {
    x = x + BiQuad_Filter::kGuard;
    Tick(x);
    if (!doubled) return;
    Lanes stuffed;  // the zero after each input, with its guard
    SplatLanes(stuffed, BiQuad_Filter::kGuard);
    Tick(stuffed);
    x = 2.0 * stuffed;
  }
};
}  // namespace lanes
