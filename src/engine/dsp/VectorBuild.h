#pragma once

// The vector widths the chain's loops are built for (VectorKernels picks one
// at run time): one sample at a time, 4 lanes (SSE, which every x86-64 has),
// 8 (AVX2) and 16 (AVX-512). Every build adds and multiplies in the same
// order, never fused (this folder is compiled with -ffp-contract=off), so all
// of them give the same bits.
enum class VectorWidth
{
    scalar,
    lanes4,
    lanes8,
    lanes16
};

// GCC's and Clang's vector types, for the loops the auto-vectoriser leaves
// scalar or would reorder.
#if defined(__GNUC__) && __has_builtin(__builtin_shufflevector) && __has_builtin(__builtin_convertvector)
 #define TARVELO_HAS_VECTOR_TYPES 1
#else
 #define TARVELO_HAS_VECTOR_TYPES 0
#endif

// The 8- and 16-lane builds: x86 with GCC's or Clang's vector types.
#if TARVELO_HAS_VECTOR_TYPES && (defined(__x86_64__) || defined(__i386__))
 #define TARVELO_WIDE_BUILDS 1
 #define TARVELO_BUILD_FOR_8_LANES __attribute__ ((target ("avx2")))
 #define TARVELO_BUILD_FOR_16_LANES __attribute__ ((target ("avx512f")))
#else
 #define TARVELO_WIDE_BUILDS 0
#endif

// The one-sample-at-a-time build of a loop the compiler would vectorise.
// Clang has no such switch per function; there it is the 4-lane build.
#if defined(__GNUC__) && ! defined(__clang__)
 #define TARVELO_BUILD_FOR_ONE_LANE __attribute__ ((optimize ("no-tree-vectorize")))
#else
 #define TARVELO_BUILD_FOR_ONE_LANE
#endif

// Inlined into each caller, so a caller built for a wider vector unit gets
// the callee's loops built for it too.
#if defined(__GNUC__)
 #define TARVELO_FORCE_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define TARVELO_FORCE_INLINE __forceinline
#else
 #define TARVELO_FORCE_INLINE inline
#endif
