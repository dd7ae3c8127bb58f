// What the processor has, asked of it by the dispatch point; in builds with the vector
// kernels only.
#pragma once

namespace tavrik {

// Whether the processor has the instructions of avx2_region.h: AVX2, BMI1, BMI2, LZCNT and
// POPCNT.
bool processor_has_avx2();

}  // namespace tavrik
