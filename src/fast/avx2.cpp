// The kernels of AVX2 (with BMI1, BMI2, LZCNT and POPCNT, which every AVX2 processor has):
// the line loop with blocks of 32 bytes for long lines, runs of whole lines, and the text
// scan's wide steps. All of it is compiled for those instructions; the dispatch point
// chooses it only where the processor has them.
#include "fast/kernel_headers.h"
#include "fast/vector/avx2_region.h"
#include "fast/vector/vec128.h"
#include "fast/vector/vec256.h"

TAVRIK_AVX2_REGION_BEGIN

namespace tavrik {
namespace avx2 {

#include "fast/blocks.h"

constexpr bool level_has_blocks = true;
constexpr bool level_has_wide_blocks = true;
constexpr bool level_has_utf8_blocks = true;

template <text_code from, text_code to>
[[gnu::always_inline]] inline void narrow_blocks(const std::uint8_t*& at, std::uint8_t*& out, const std::uint8_t* end)
{
    convert_blocks<vec128, from, to>(at, out, end);
}

// 32 bytes a step while 33 bytes of the line remain, then 16 bytes a step. Out of line, so
// that the line loop for short lines does not carry it.
template <text_code from, text_code to>
[[gnu::noinline]] void wide_blocks(const std::uint8_t*& at, std::uint8_t*& out, const std::uint8_t* end)
{
    if (!convert_blocks<vec256, from, to>(at, out, end))
        convert_blocks<vec128, from, to>(at, out, end);
}

#include "fast/line_loop.h"

using V = vec256;

#include "fast/line_runs.h"
#include "fast/utf8_lines.h"
#include "fast/utf8_check.h"
#include "fast/utf8_blocks.h"
#include "fast/run_driver.h"
#include "fast/plain_steps.h"

#include "fast/run_table.h"

}  // namespace avx2
}  // namespace tavrik

TAVRIK_AVX2_REGION_END

namespace tavrik {

namespace {

constexpr fast_kernels make_avx2_kernels()
{
    return avx2::with_runs({vector_level::avx2, avx2::write_line, {}, true, avx2::plain_steps, {}, avx2::same_utf8_lines, {}});
}

}  // namespace

const fast_kernels avx2_kernels = make_avx2_kernels();

}  // namespace tavrik
