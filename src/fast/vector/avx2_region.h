// The region of a file whose functions are compiled for AVX2, with BMI1, BMI2, LZCNT and
// POPCNT, which every AVX2 processor has: the dispatch point calls into it only where the
// processor has them.
#pragma once

#if defined(__clang__)
#define TAVRIK_AVX2_REGION_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2,lzcnt,popcnt\"))), apply_to = function)")
#define TAVRIK_AVX2_REGION_END _Pragma("clang attribute pop")
#else
#define TAVRIK_AVX2_REGION_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,lzcnt,popcnt\")")
#define TAVRIK_AVX2_REGION_END _Pragma("GCC pop_options")
#endif
