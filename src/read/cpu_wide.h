// Whether the processor can run the 32-byte AVX2 steps, asked once at run time so that the
// program still runs on any x86-64.
#pragma once

// TAVRIK_WIDE_STEPS: the compiler can build AVX2 functions beside the rest.
#if defined(__SSE2__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define TAVRIK_WIDE_STEPS 1
// The functions with those steps are built for this, which every AVX2 processor has: the
// bit instructions shorten the mask work between the steps, and with lzcnt a count of
// leading zeros needs no branch for a mask of 0.
#define TAVRIK_WIDE_TARGET "avx2,bmi,bmi2,lzcnt,popcnt"
#endif

namespace tavrik {

#ifdef TAVRIK_WIDE_STEPS
inline bool has_wide_blocks()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        // Not every compiler can ask for lzcnt by name: bit 5 of ECX of leaf 0x80000001.
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
               __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0 && lzcnt;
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
