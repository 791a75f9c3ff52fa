#pragma once
// Running the metering kernels on each vector unit the machine offers.
#include <string>
#include <vector>

#include "VectorUnit.h"

inline std::vector<VectorUnit> AvailableUnits() {
  std::vector<VectorUnit> units;
  for (VectorUnit u : {VectorUnit::Portable, VectorUnit::Avx})
    if (VectorUnitAvailable(u)) units.push_back(u);
  return units;
}

inline std::string UnitName(VectorUnit u) { return u == VectorUnit::Avx ? "AVX" : "portable"; }

// Runs the kernels on one vector unit while it lives.
struct UnitInUse {
  explicit UnitInUse(VectorUnit u) : before(ActiveVectorUnit()) { UseVectorUnit(u); }
  ~UnitInUse() { UseVectorUnit(before); }
  UnitInUse(const UnitInUse&) = delete;
  UnitInUse& operator=(const UnitInUse&) = delete;
  const VectorUnit before;
};

// The kernels to compare: the portable unit, and the AVX unit at every level this machine runs.
struct Kernels {
  VectorUnit unit;
  AvxLevel level;
};

inline std::vector<Kernels> AvailableKernels() {
  std::vector<Kernels> kernels{{VectorUnit::Portable, AvxLevel::Avx}};
  if (VectorUnitAvailable(VectorUnit::Avx))
    for (AvxLevel level : {AvxLevel::Avx, AvxLevel::Fma, AvxLevel::Avx512})
      if (AvxLevelAvailable(level)) kernels.push_back({VectorUnit::Avx, level});
  return kernels;
}

inline std::string KernelsName(const Kernels& k) {
  if (k.unit == VectorUnit::Portable) return "portable";
  return k.level == AvxLevel::Avx512 ? "AVX-512" : k.level == AvxLevel::Fma ? "AVX2 and FMA" : "AVX";
}

// Runs the kernels on one unit and level while it lives.
struct KernelsInUse {
  explicit KernelsInUse(const Kernels& k) : unit(k.unit), level(ActiveAvxLevel()) { UseAvxLevel(k.level); }
  ~KernelsInUse() { UseAvxLevel(level); }
  KernelsInUse(const KernelsInUse&) = delete;
  KernelsInUse& operator=(const KernelsInUse&) = delete;
  UnitInUse unit;
  const AvxLevel level;
};
