// The kernels without vector instructions: the line loop with its pair tables and ASCII
// words, no blocks and no runs of lines. What any processor runs.
#include "fast/kernel_headers.h"

namespace tavrik {
namespace scalar {

#include "fast/blocks.h"

constexpr bool level_has_blocks = false;
constexpr bool level_has_wide_blocks = false;

// Never called: the line loop asks level_has_blocks first.
template <text_code from, text_code to>
void narrow_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);
template <text_code from, text_code to>
void wide_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*);

#include "fast/line_loop.h"
#include "fast/utf8_lines.h"

// The UTF-8 runs by output code, as fast_kernels::utf8_runs holds them.
inline constexpr run_fn utf8_runs[4] = {convert_utf8_line_run<code_jis>, convert_utf8_line_run<code_sjis>,
                                       convert_utf8_line_run<code_euc>, convert_utf8_line_run<code_utf8>};

}  // namespace scalar

const fast_kernels scalar_kernels = {vector_level::scalar, scalar::write_line, {}, false, nullptr,
                                     {scalar::utf8_runs[0], scalar::utf8_runs[1], scalar::utf8_runs[2], scalar::utf8_runs[3]}, nullptr,
                                     {nullptr, nullptr}};

}  // namespace tavrik
