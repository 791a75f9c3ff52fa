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
