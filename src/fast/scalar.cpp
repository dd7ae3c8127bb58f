// The kernels without vector instructions: the line loop with its pair tables and ASCII
// words, no blocks and no runs of lines. What any processor runs.
#include "fast/kernel_headers.h"

namespace tavrik {
namespace scalar {

#include "fast/blocks.inc"

constexpr bool level_has_blocks = false;
constexpr bool level_has_wide_blocks = false;

// Never called: the line loop asks level_has_blocks first.
template <text_code from, text_code to>
void narrow_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);
template <text_code from, text_code to>
void wide_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);

#include "fast/line_loop.inc"

}  // namespace scalar

const fast_kernels scalar_kernels = {vector_level::scalar, scalar::write_line, {}, false, nullptr};

}  // namespace tavrik
