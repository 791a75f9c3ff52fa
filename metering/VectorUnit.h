#pragma once

// The vector instructions the metering kernels run on, chosen once from what the processor
// offers. Every kernel has a portable form, built for any target, and gives the same numbers
// on every unit: the lanes do the scalar arithmetic in the scalar order, without fused
// multiply-adds.
enum class VectorUnit {
  Portable,  // what the target is built for (SSE2 on any x86-64)
  Avx,       // 256-bit AVX on x86, when the processor and the system offer it
};

// The unit the kernels use now.
VectorUnit ActiveVectorUnit();

// Whether this processor and build can run the unit.
bool VectorUnitAvailable(VectorUnit unit);

// Makes the kernels use the unit if available (else the portable form); for tests and
// benchmarks that compare the units, not while audio runs.
void UseVectorUnit(VectorUnit unit);

// Kernel bodies are written once and built for each unit: inlined into one wrapper per unit.
#if defined(__GNUC__)
#define VEXLORA_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define VEXLORA_KERNEL_INLINE inline
#endif

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define VEXLORA_HAVE_AVX_KERNELS 1
#define VEXLORA_TARGET_AVX __attribute__((target("avx")))
#else
#define VEXLORA_HAVE_AVX_KERNELS 0
#endif
