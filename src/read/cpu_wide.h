// Whether the processor can run the 32-byte AVX2 steps, asked once at run time so that the
// program still runs on any x86-64.
#pragma once

// TAVRIK_WIDE_STEPS: the compiler can build AVX2 functions beside the rest.
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVRIK_WIDE_STEPS 1
// The functions with those steps are built for this, which every AVX2 processor has: the
// bit instructions shorten the mask work between the steps.
#define TAVRIK_WIDE_TARGET "avx2,bmi,bmi2,popcnt"
#endif

namespace tavrik {

#ifdef TAVRIK_WIDE_STEPS
inline bool has_wide_blocks()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
               __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0;
    }();
    return supported;
}
#else
inline bool has_wide_blocks()
{
    return false;
}
#endif

}  // namespace tavrik
