#pragma once

#include <type_traits>

// The vector instructions the metering kernels run on, chosen once from what the processor
// offers. Every kernel has a portable form, built for any target, and gives the same numbers
// on every unit: the lanes do the scalar arithmetic in the scalar order, without fused
// multiply-adds except where the product is exact, as a fused one then rounds alike.
enum class VectorUnit {
  Portable,  // what the target is built for (SSE2 on any x86-64)
  Avx,       // AVX on x86, when the processor and the system offer it (at an AvxLevel below)
};

// The unit the kernels use now.
VectorUnit ActiveVectorUnit();

// Whether this processor and build can run the unit.
bool VectorUnitAvailable(VectorUnit unit);

// Makes the kernels use the unit if available (else the portable form); for tests and
// benchmarks that compare the units, not while audio runs.
void UseVectorUnit(VectorUnit unit);

// How far the AVX unit goes where the processor offers more, chosen once from it: plain AVX;
// AVX2 with fused multiply-adds; 512-bit AVX-512 with fused multiply-adds. A kernel fuses only
// where the product is exact, so the bits stay those of the portable form.
enum class AvxLevel {
  Avx,
  Fma,
  Avx512,
};

// The level the AVX unit uses now, and whether this processor and build can run a level.
AvxLevel ActiveAvxLevel();
bool AvxLevelAvailable(AvxLevel level);

// Makes the AVX unit use the level if available (else plain AVX); for tests and benchmarks.
void UseAvxLevel(AvxLevel level);

// Kernel bodies are written once and built for each unit: inlined into one wrapper per unit,
// the lambdas among them too.
#if defined(__GNUC__)
#define VEXLORA_KERNEL_INLINE inline __attribute__((always_inline))
#define VEXLORA_KERNEL_LAMBDA __attribute__((always_inline))
#else
#define VEXLORA_KERNEL_INLINE inline
#define VEXLORA_KERNEL_LAMBDA
#endif

// A count of channels, 1 to 6 (anything else as 6), as a constant the kernels are built for:
// f(std::integral_constant<int, count>()), f a VEXLORA_KERNEL_LAMBDA.
template <typename F>
VEXLORA_KERNEL_INLINE void WithChannelCount(int count, F&& f) {
  switch (count) {
    case 1:
      return f(std::integral_constant<int, 1>());
    case 2:
      return f(std::integral_constant<int, 2>());
    case 3:
      return f(std::integral_constant<int, 3>());
    case 4:
      return f(std::integral_constant<int, 4>());
    case 5:
      return f(std::integral_constant<int, 5>());
    default:
      return f(std::integral_constant<int, 6>());
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define VEXLORA_HAVE_AVX_KERNELS 1
#define VEXLORA_TARGET_AVX __attribute__((target("avx")))
#define VEXLORA_TARGET_FMA __attribute__((target("avx2,fma")))
#define VEXLORA_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,avx2,fma")))
#else
#define VEXLORA_HAVE_AVX_KERNELS 0
#endif

// Lanes of doubles for the kernels (vector extensions of GCC and Clang, built for any target:
// split into narrower vectors or single doubles where the target has no such registers).
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

// Lanes from and to doubles anywhere in memory, and one value in every lane. (Vectors pass by
// reference: by value, a vector wider than the target's registers would change the ABI.)
template <typename Lanes>
VEXLORA_KERNEL_INLINE void LoadLanes(Lanes& v, const double* p) {
  __builtin_memcpy(&v, p, sizeof v);
}
template <typename Lanes>
VEXLORA_KERNEL_INLINE void StoreLanes(double* p, const Lanes& v) {
  __builtin_memcpy(p, &v, sizeof v);
}
template <typename Lanes>
VEXLORA_KERNEL_INLINE void SplatLanes(Lanes& v, double x) {
  for (unsigned i = 0; i < sizeof v / sizeof x; ++i) v[i] = x;
}
