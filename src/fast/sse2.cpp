// The kernels of SSE2, which every x86-64 processor has: the line loop with blocks of 16
// bytes, and runs of whole lines 16 bytes a step.
#include "fast/kernel_headers.h"
#include "fast/vector/vec128.h"

namespace tavrik {
namespace sse2 {

#include "fast/blocks.h"

constexpr bool level_has_blocks = true;
constexpr bool level_has_wide_blocks = false;

template <text_code from, text_code to>
[[gnu::always_inline]] inline void narrow_blocks(const std::uint8_t*& at, std::uint8_t*& out, const std::uint8_t* end)
{
    convert_blocks<vec128, from, to>(at, out, end);
}

// Never called: the line loop asks level_has_wide_blocks first.
template <text_code from, text_code to>
void wide_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);

#include "fast/line_loop.h"

using V = vec128;

#include "fast/line_runs.h"
#include "fast/utf8_lines.h"

// The UTF-8 runs by output code, as fast_kernels::utf8_runs holds them.
inline constexpr run_fn utf8_runs[4] = {convert_utf8_line_run<code_jis>, convert_utf8_line_run<code_sjis>,
                                       convert_utf8_line_run<code_euc>, convert_utf8_line_run<code_utf8>};

#include "fast/run_table.h"

}  // namespace sse2

const fast_kernels sse2_kernels = sse2::with_runs({vector_level::sse2, sse2::write_line, {}, true, nullptr, {}, nullptr, {}});

}  // namespace tavrik
