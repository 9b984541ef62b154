#pragma once

// The per-sample loops of the clip stage get AVX-512 and AVX2 builds beside
// the baseline one where the compiler can pick between them at load time; all
// give the same values, since vector width does not change IEEE results (the
// files that use this are built without fused multiply-adds, which the
// AVX-512 build could otherwise bring).
// Sanitizer builds keep one version: the load-time choice runs before the
// sanitizer's runtime is ready.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define TARVELO_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define TARVELO_VECTOR_CLONES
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

// GCC's and Clang's vector types, for the loops the auto-vectoriser leaves
// scalar (the statistics' widening to double).
#if defined(__GNUC__) && __has_builtin(__builtin_shufflevector) && __has_builtin(__builtin_convertvector)
 #define TARVELO_HAS_VECTOR_TYPES 1
#else
 #define TARVELO_HAS_VECTOR_TYPES 0
#endif
