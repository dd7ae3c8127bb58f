// The kernels without vector instructions, which any processor runs: the line loop with its
// pair tables and ASCII words, no blocks, and the runs of whole lines that pay on plain
// words (vector/word64.h says which), 16 bytes a step.
#include "fast/kernel_headers.h"
#include "fast/vector/word64.h"

namespace tavrik {
namespace scalar {

#include "fast/blocks.h"

constexpr bool level_has_blocks = false;
constexpr bool level_has_wide_blocks = false;
constexpr bool level_has_utf8_blocks = false;

// Never called: the line loop asks level_has_blocks first.
template <text_code from, text_code to>
void narrow_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);
template <text_code from, text_code to>
void wide_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);

#include "fast/line_loop.h"

using V = word128;

#include "fast/line_runs.h"
#include "fast/utf8_lines.h"
#include "fast/run_driver.h"

#include "fast/run_table.h"

}  // namespace scalar

const fast_kernels scalar_kernels = scalar::with_runs({vector_level::scalar, scalar::write_line, {}, true, nullptr, {}, nullptr, {}});

}  // namespace tavrik
