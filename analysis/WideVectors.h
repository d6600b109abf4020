#pragma once
// Wide vectors on x86-64 processors that have AVX2, chosen when the program runs; every other
// processor runs the same arithmetic without them and gets the same bits (no fused
// multiply-adds either way).
//   QUAVERA_WIDE_VECTORS  on a loop the compiler vectorises itself: built twice, for AVX2 and
//                         for the baseline, the better one chosen when the program loads.
//   QUAVERA_AVX2          on code written in four-lane vectors: built for AVX2 alone, and run
//                         only where Avx2CodeRuns().
// QUAVERA_BASELINE_ONLY builds the baseline alone (the tests use it to check that one).
#if defined(__x86_64__) && !defined(QUAVERA_BASELINE_ONLY)
#define QUAVERA_HAS_AVX2_CODE 1
#define QUAVERA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#define QUAVERA_AVX2 __attribute__((target("avx2")))
#else
#define QUAVERA_HAS_AVX2_CODE 0
#define QUAVERA_WIDE_VECTORS
#endif

// Whether the code built for AVX2 is there and this processor runs it.
inline bool Avx2CodeRuns()
{
#if QUAVERA_HAS_AVX2_CODE
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
