// The one place that asks the processor what it has, and that picks the kernels.
#include <cstdlib>
#include <cstring>

#include "fast/kernels.h"

// TAVRIK_VECTOR_KERNELS: the build has the SSE2 and AVX2 kernels (x86-64, not scalar-only).
#ifdef TAVRIK_VECTOR_KERNELS
#include <cpuid.h>
#endif

namespace tavrik {

namespace {

#ifdef TAVRIK_VECTOR_KERNELS
bool processor_has_avx2()
{
    __builtin_cpu_init();
    // Not every compiler can ask for lzcnt by name: bit 5 of ECX of leaf 0x80000001.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0 && lzcnt;
}
#endif

const fast_kernels* kernels_of(vector_level level)
{
#ifdef TAVRIK_VECTOR_KERNELS
    switch (level) {
    case vector_level::avx2: return &avx2_kernels;
    case vector_level::sse2: return &sse2_kernels;
    default: return &scalar_kernels;
    }
#else
    (void)level;
    return &scalar_kernels;
#endif
}

vector_level level_from_environment(vector_level machine)
{
    const char* asked = std::getenv("TAVRIK_VECTOR_LEVEL");
    if (asked == nullptr)
        return machine;
    vector_level level = machine;
    if (std::strcmp(asked, "scalar") == 0)
        level = vector_level::scalar;
    else if (std::strcmp(asked, "sse2") == 0)
        level = vector_level::sse2;
    return level < machine ? level : machine;  // never above what the machine has
}

}  // namespace

vector_level machine_vector_level()
{
#ifdef TAVRIK_VECTOR_KERNELS
    static const vector_level level = processor_has_avx2() ? vector_level::avx2 : vector_level::sse2;
    return level;
#else
    return vector_level::scalar;
#endif
}

namespace dispatch {
const fast_kernels* active = kernels_of(level_from_environment(machine_vector_level()));
}

bool use_vector_level(vector_level level)
{
    if (level > machine_vector_level())
        return false;
    dispatch::active = kernels_of(level);
    return true;
}

}  // namespace tavrik
