/*
 * Probes the processor during static initialisation and keeps the answers in constants, from which
 * two independent atomics take their starting values. The Active functions read those atomics, and
 * the Use functions check a request against the constants before storing it, so what is stored can
 * run here.
 */
#include "VectorUnit.h"

#include <atomic>

namespace {
#if VEXLORA_HAVE_AVX_KERNELS
// Each also true only when the system saves the registers it needs.
bool ProcessorHas(AvxLevel level) {
  // Fills in the data that __builtin_cpu_supports reads, as this runs during static
  // initialisation.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx")) return false;
  switch (level) {
    case AvxLevel::Avx:
      return true;
    case AvxLevel::Fma:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case AvxLevel::Avx512:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512vl");
  }
  return false;
}
#else
bool ProcessorHas(AvxLevel) { return false; }
#endif

// Indexed by the value of AvxLevel, so the order must follow the enum. The definitions below read
// this array and must stay after it, as initialisation runs from top to bottom.
const bool kLevelAvailable[3] = {ProcessorHas(AvxLevel::Avx), ProcessorHas(AvxLevel::Fma),
                                 ProcessorHas(AvxLevel::Avx512)};
const bool kAvxAvailable = kLevelAvailable[0];
const AvxLevel kBestLevel = kLevelAvailable[2] ? AvxLevel::Avx512 : kLevelAvailable[1] ? AvxLevel::Fma : AvxLevel::Avx;
std::atomic<VectorUnit> gUnit{kAvxAvailable ? VectorUnit::Avx : VectorUnit::Portable};
std::atomic<AvxLevel> gLevel{kBestLevel};
}  // namespace

VectorUnit ActiveVectorUnit() { return gUnit.load(std::memory_order_relaxed); }

bool VectorUnitAvailable(VectorUnit unit) { return unit == VectorUnit::Portable || kAvxAvailable; }

void UseVectorUnit(VectorUnit unit) {
  gUnit.store(VectorUnitAvailable(unit) ? unit : VectorUnit::Portable, std::memory_order_relaxed);
}

AvxLevel ActiveAvxLevel() { return gLevel.load(std::memory_order_relaxed); }

bool AvxLevelAvailable(AvxLevel level) { return kLevelAvailable[static_cast<int>(level)]; }

void UseAvxLevel(AvxLevel level) {
  gLevel.store(AvxLevelAvailable(level) ? level : AvxLevel::Avx, std::memory_order_relaxed);
}
