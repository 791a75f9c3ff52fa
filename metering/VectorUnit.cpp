#include "VectorUnit.h"

#include <atomic>

namespace {
bool ProcessorHasAvx() {
#if VEXLORA_HAVE_AVX_KERNELS
  // Also true only when the system saves the 256-bit registers.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

const bool kAvxAvailable = ProcessorHasAvx();
std::atomic<VectorUnit> gUnit{kAvxAvailable ? VectorUnit::Avx : VectorUnit::Portable};
}  // namespace

VectorUnit ActiveVectorUnit() { return gUnit.load(std::memory_order_relaxed); }

bool VectorUnitAvailable(VectorUnit unit) { return unit == VectorUnit::Portable || kAvxAvailable; }

void UseVectorUnit(VectorUnit unit) {
  gUnit.store(VectorUnitAvailable(unit) ? unit : VectorUnit::Portable, std::memory_order_relaxed);
}
