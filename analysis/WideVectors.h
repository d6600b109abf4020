#pragma once
// Marks a hot loop function to be built twice, for AVX2 and for the baseline, the better one
// chosen when the program loads. The arithmetic is the same in both: no fused multiply-adds.
// QUAVERA_BASELINE_VECTORS builds the baseline alone (the tests use it to check that one).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(QUAVERA_BASELINE_VECTORS)
#define QUAVERA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUAVERA_WIDE_VECTORS
#endif
