#include "ChannelPeakHold.h"

#include <cmath>

#include "LaneGroups.h"

void ChannelPeakHold::Init(double sampleRate) {
  mBarRelease = std::pow(10.0, 1.0 / (0.5 * sampleRate));
  mFallFloor = FallFloor(mBarRelease);
  Reset();
}

// The smallest bar whose fall by release does not go below DBL_MIN: the division rounds
// monotonically, so a bar falls below DBL_MIN exactly when it lies below this floor.
double ChannelPeakHold::FallFloor(double release) {
  if (!(release > 0.0) || !std::isfinite(release)) return 0.0;  // Update's comparison decides alone
  double b = DBL_MIN * release;
  while (b > 0.0 && b / release >= DBL_MIN) b = std::nextafter(b, 0.0);
  while (b / release < DBL_MIN) b = std::nextafter(b, HUGE_VAL);
  return b;
}

namespace {
void PortableHoldRun(ChannelPeakHold* holds, int count, const double* levels, int n) {
  lanes::RunChannels<lanes::Holds, false>(count, n, holds, levels);
}

#if VEXLORA_HAVE_AVX_KERNELS
VEXLORA_TARGET_AVX void AvxHoldRun(ChannelPeakHold* holds, int count, const double* levels, int n) {
  lanes::RunChannels<lanes::Holds, true>(count, n, holds, levels);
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
