// The runs of lines of a vector level as fast_kernels holds them: one run function for each
// from, to, must_settle and crlf. Included by each vector level's file inside its namespace,
// after the runs.

// Whether the runs of lines read in `from` and written in `to` on W beat the line loop at
// its level: all of them, where the type does not say.
template <typename W>
constexpr bool runs_pay(text_code from, text_code to)
{
    if constexpr (requires { W::runs_pay(from, to); })
        return W::runs_pay(from, to);
    else
        return true;
}

#include "fast/marked_lines.h"
#include "fast/utf8_glance.h"
#include "fast/jis_questions.h"

// The run for each from, to, must_settle and crlf.
template <text_code from, text_code to, bool must_settle, bool crlf>
constexpr run_fn run_of()
{
    if constexpr (!has_line_runs(from, to))
        return nullptr;
    else if constexpr (!runs_pay<V>(from, to))
        return nullptr;
    else if constexpr (to == code_utf8 && from != code_jis && !V::gathers)
        return nullptr;  // without gathered pairs, the line loop writes such lines for less
    else if constexpr (from == code_jis)  // JIS lines take CR LF either way, and settle at their first escape
        return convert_line_run<from, to, false, false>;
    else  // JIS output takes CR LF at the stop, either way
        return convert_line_run<from, to, crlf && to != code_jis, must_settle>;
}

template <text_code from, text_code to>
constexpr void fill_runs(fast_kernels& kernels)
{
    auto& row = kernels.runs[from - code_jis][to - code_jis];
    row[0][0] = run_of<from, to, false, false>();
    row[0][1] = run_of<from, to, false, true>();
    row[1][0] = run_of<from, to, true, false>();
    row[1][1] = run_of<from, to, true, true>();
}

template <text_code from>
constexpr void fill_runs_from(fast_kernels& kernels)
{
    fill_runs<from, code_jis>(kernels);
    fill_runs<from, code_sjis>(kernels);
    fill_runs<from, code_euc>(kernels);
    fill_runs<from, code_utf8>(kernels);
}

// kernels with the level's runs of lines, those of UTF-8 lines among them.
constexpr fast_kernels with_runs(fast_kernels kernels)
{
    kernels.utf8_runs[0] = convert_line_run<code_utf8, code_jis, false, false>;
    kernels.utf8_runs[1] = convert_line_run<code_utf8, code_sjis, false, false>;
    kernels.utf8_runs[2] = convert_line_run<code_utf8, code_euc, false, false>;
    kernels.utf8_runs[3] = convert_line_run<code_utf8, code_utf8, false, false>;
    kernels.has_runs = true;
    kernels.count_marked_lines[0] = count_marked_lines<false>;
    kernels.count_marked_lines[1] = count_marked_lines<true>;
    kernels.glance_at_utf8_bytes = glance_of_level<level_has_utf8_blocks>();
    kernels.count_byte = count_byte;
    kernels.count_jis_ascii_questions = count_jis_ascii_questions;
    fill_runs_from<code_jis>(kernels);
    fill_runs_from<code_sjis>(kernels);
    fill_runs_from<code_euc>(kernels);
    return kernels;
}
