// The processor's own answers to what it has.
#include "fast/vector/processor.h"

#include <cpuid.h>

namespace tavrik {

bool processor_has_avx2()
{
    __builtin_cpu_init();
    // Not every compiler can ask for lzcnt by name: bit 5 of ECX of leaf 0x80000001.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0 && lzcnt;
}

}  // namespace tavrik
