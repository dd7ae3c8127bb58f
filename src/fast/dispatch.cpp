// The one place that picks the kernels, from what the processor has (vector/processor.h).
#include <cstdlib>
#include <cstring>

#include "fast/kernels.h"

// TAVRIK_VECTOR_KERNELS: the build has the SSE2 and AVX2 kernels (x86-64, not scalar-only).
#ifdef TAVRIK_VECTOR_KERNELS
#include "fast/vector/processor.h"
#endif

namespace tavrik {

namespace {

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
