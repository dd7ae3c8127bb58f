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
#include "fast/line_runs.h"
#include "fast/utf8_lines.h"
#include "fast/utf8_blocks.h"
#include "fast/plain_steps.h"

// The run for each from, to, must_settle and crlf, as fast_kernels::runs holds them.
template <text_code from, text_code to, bool must_settle, bool crlf>
constexpr run_fn run_of()
{
    if constexpr (!has_line_runs(from, to))
        return nullptr;
    else if constexpr (to == code_jis)
        return convert_line_run_to_jis<from, must_settle>;
    else if constexpr (from == code_jis)
        return convert_jis_line_run<to>;
    else
        return convert_line_run<from, to, crlf, must_settle>;
}

struct run_table {
    run_fn runs[3][4][2][2];
};

template <text_code from, text_code to>
constexpr void fill_runs(run_table& table)
{
    auto& row = table.runs[from - code_jis][to - code_jis];
    row[0][0] = run_of<from, to, false, false>();
    row[0][1] = run_of<from, to, false, true>();
    row[1][0] = run_of<from, to, true, false>();
    row[1][1] = run_of<from, to, true, true>();
}

constexpr run_table make_runs()
{
    run_table table{};
    fill_runs<code_jis, code_jis>(table);
    fill_runs<code_jis, code_sjis>(table);
    fill_runs<code_jis, code_euc>(table);
    fill_runs<code_sjis, code_jis>(table);
    fill_runs<code_sjis, code_sjis>(table);
    fill_runs<code_sjis, code_euc>(table);
    fill_runs<code_euc, code_jis>(table);
    fill_runs<code_euc, code_sjis>(table);
    fill_runs<code_euc, code_euc>(table);
    fill_runs<code_jis, code_utf8>(table);
    fill_runs<code_sjis, code_utf8>(table);
    fill_runs<code_euc, code_utf8>(table);
    return table;
}

}  // namespace avx2
}  // namespace tavrik

TAVRIK_AVX2_REGION_END

namespace tavrik {

namespace {

constexpr fast_kernels make_avx2_kernels()
{
    constexpr avx2::run_table table = avx2::make_runs();
    fast_kernels kernels{vector_level::avx2, avx2::write_line, {}, true, avx2::plain_steps, {}, avx2::same_utf8_lines};
    for (int t = 0; t < 4; ++t)
        kernels.utf8_runs[t] = avx2::utf8_runs[t];
    for (int f = 0; f < 3; ++f)
        for (int t = 0; t < 4; ++t)
            for (int s = 0; s < 2; ++s)
                for (int c = 0; c < 2; ++c)
                    kernels.runs[f][t][s][c] = table.runs[f][t][s][c];
    return kernels;
}

}  // namespace

const fast_kernels avx2_kernels = make_avx2_kernels();

}  // namespace tavrik
