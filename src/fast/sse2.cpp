// The kernels of SSE2, which every x86-64 processor has: the line loop with blocks of 16
// bytes, and runs of whole lines 32 bytes a step in two registers, those of UTF-8 lines
// among them.
#include "fast/kernel_headers.h"
#include "fast/vector/vec128x2.h"

namespace tavrik {
namespace sse2 {

#include "fast/blocks.h"

constexpr bool level_has_blocks = true;
constexpr bool level_has_wide_blocks = false;
constexpr bool level_has_utf8_blocks = true;

template <text_code from, text_code to>
[[gnu::always_inline]] inline void narrow_blocks(const std::uint8_t*& at, std::uint8_t*& out, const std::uint8_t* end)
{
    convert_blocks<vec128, from, to>(at, out, end);
}

// Never called: the line loop asks level_has_wide_blocks first.
template <text_code from, text_code to>
void wide_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);

#include "fast/line_loop.h"

using V = vec128x2;  // the runs pay their bookkeeping once for 32 bytes

#include "fast/line_runs.h"
#include "fast/utf8_lines.h"
#include "fast/utf8_check.h"
#include "fast/utf8_blocks.h"
#include "fast/run_driver.h"

#include "fast/run_table.h"

}  // namespace sse2

const fast_kernels sse2_kernels = sse2::with_runs({vector_level::sse2, sse2::write_line, {}, true, nullptr, {}, sse2::same_utf8_lines, {}});

}  // namespace tavrik
