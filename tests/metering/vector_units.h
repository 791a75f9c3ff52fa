#pragma once
// Running the metering kernels on each vector unit the machine offers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VectorUnit.h"

// The kernels to compare: the portable unit, and the AVX unit at a level.
struct Kernels {
  VectorUnit unit;
  AvxLevel level;
};

inline std::string KernelsName(const Kernels& k) {
  if (k.unit == VectorUnit::Portable) return "portable";
  return k.level == AvxLevel::Avx512 ? "AVX-512" : k.level == AvxLevel::Fma ? "AVX2+FMA" : "AVX";
}

inline bool KernelsAvailable(const Kernels& k) { return VectorUnitAvailable(k.unit) && AvxLevelAvailable(k.level); }

// Says in the test's output (once per test) which kernels it runs and which this processor
// lacks, so that a run on a machine without AVX-512 does not pass for one that covered it.
inline void SayKernels(const std::string& ran) {
  std::string lacking;
  for (AvxLevel level : {AvxLevel::Avx, AvxLevel::Fma, AvxLevel::Avx512})
    if (!KernelsAvailable({VectorUnit::Avx, level}))
      lacking += (lacking.empty() ? "" : ", ") + KernelsName({VectorUnit::Avx, level});
  const std::string line = "Vector units run: " + ran +
                           (lacking.empty() ? "" : "; skipped (this processor or build lacks them): " + lacking);
  static const ::testing::TestInfo* test = nullptr;
  static std::string said;
  const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
  if (now == test && line == said) return;
  test = now;
  said = line;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The units this machine offers, the AVX unit at the level it runs now.
inline std::vector<VectorUnit> AvailableUnits() {
  std::vector<VectorUnit> units{VectorUnit::Portable};
  std::string ran = "portable";
  if (VectorUnitAvailable(VectorUnit::Avx)) {
    units.push_back(VectorUnit::Avx);
    ran += ", AVX at " + KernelsName({VectorUnit::Avx, ActiveAvxLevel()});
  }
  SayKernels(ran);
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

// The portable unit, and the AVX unit at every level this machine runs.
inline std::vector<Kernels> AvailableKernels() {
  std::vector<Kernels> kernels{{VectorUnit::Portable, AvxLevel::Avx}};
  std::string ran = "portable";
  for (AvxLevel level : {AvxLevel::Avx, AvxLevel::Fma, AvxLevel::Avx512})
    if (KernelsAvailable({VectorUnit::Avx, level})) {
      kernels.push_back({VectorUnit::Avx, level});
      ran += ", " + KernelsName(kernels.back());
    }
  SayKernels(ran);
  return kernels;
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
