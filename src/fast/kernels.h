// The fast paths of one vector level, and the one dispatch point that picks the level:
// every caller reaches the kernels through active_kernels().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/code_char.h"
#include "fast/question_marks.h"
#include "fast/run_extent.h"

namespace tavrik {

enum class vector_level { scalar, sse2, avx2 };

// Whether the runs of lines serve lines read in `from` and written in `to`: Shift JIS and
// EUC-JP both ways, JIS in, JIS out of the two-byte codes, UTF-8 out of all three.
constexpr bool has_line_runs(text_code from, text_code to)
{
    const bool two_byte_codes = from == code_sjis || from == code_euc;
    return (two_byte_codes || from == code_jis) &&
           (to == code_sjis || to == code_euc || to == code_utf8 || (two_byte_codes && to == code_jis));
}

// Converts the whole lines at the start of in[0..n) that the detector reads in the run's
// `from` code to its `to` code, at out, which has run_room(to, n) bytes, as mode reads them.
using run_fn = run_extent (*)(const std::uint8_t* in, std::size_t n, std::uint8_t* out, run_mode mode);

struct fast_kernels {
    vector_level level;

    // Writes one line read in line_code (code_jis, code_euc, code_utf8, else Shift JIS) in
    // output_code (code_jis, code_euc, code_utf8, else Shift JIS) at out, which has
    // output_room bytes; bytes after the output may be overwritten within that room.
    // Returns the end of what it wrote.
    std::uint8_t* (*write_line)(std::uint8_t* out, std::string_view line, text_code line_code, text_code output_code);

    // The runs of lines, by [from - code_jis][to - code_jis][must_settle][crlf], where
    // has_line_runs(from, to). With must_settle, a line whose pairs both codes allow is left out:
    // the detector reads it in the input assumption, which is not `from`. With crlf, the
    // 0x0D of each CR LF is dropped; without, a two-byte run ends at the first CR LF,
    // telling so (JIS runs take CR LF either way). All null where the level has no runs,
    // and those of a from and to where it writes such lines by the line loop.
    run_fn runs[3][4][2][2];
    bool has_runs;

    // Where the 64-byte steps of p[i..n) that hold only 0x20..0x7F and LF end; lines_end
    // moves past the last 0x0A in them. Null where the level has no such steps.
    std::size_t (*plain_steps)(const std::uint8_t* p, std::size_t i, std::size_t n, std::size_t& lines_end);

    // The runs of UTF-8 lines, by [to - code_jis], at every level: they take CR LF either way.
    run_fn utf8_runs[4];

    // The size of the whole lines at the start of in[0..n) that UTF-8 output writes as they
    // came in, UTF-8 lines among them: not all such lines. They are copied to out, which has
    // n bytes, as they are read: a mapped input may change after it was read. Null where
    // the level has no such search.
    std::size_t (*same_utf8_lines)(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

    // The lines of in[0..n), which ends in a 0x0A, and how many hold a byte from 0x80 up, or
    // with esc an ESC: where the level has runs of two-byte lines, the report counts the
    // lines of each run so. Null where it has none.
    marked_lines (*count_marked_lines[2])(const std::uint8_t* in, std::size_t n);
    // What the report of a run of UTF-8 lines sees of in[0..n), lead the byte asked for.
    // Null where the level has no UTF-8 blocks.
    utf8_run_bytes (*glance_at_utf8_bytes)(const std::uint8_t* in, std::size_t n, std::uint8_t lead) = nullptr;
    // The bytes b of in[0..n), for the report: the '?' of a run's output, the lines of
    // plain ASCII. Null where the level has no runs.
    std::size_t (*count_byte)(const std::uint8_t* in, std::size_t n, std::uint8_t b) = nullptr;
    // The '?' of the JIS output in[0..n) in ASCII, for the report of UTF-8 runs into JIS.
    // Null where the level has no runs.
    std::size_t (*count_jis_ascii_questions)(const std::uint8_t* in, std::size_t n) = nullptr;

    run_fn run_for(text_code from, text_code to, bool must_settle, bool crlf) const
    {
        return runs[from - code_jis][to - code_jis][must_settle][crlf];
    }

    // Whether the level has runs of the lines read in `from` and written in `to`, of any
    // codes: the table holds null wherever a level has none.
    bool has_runs_for(text_code from, text_code to) const
    {
        return has_line_runs(from, to) && run_for(from, to, false, false) != nullptr;
    }
};

extern const fast_kernels scalar_kernels;
extern const fast_kernels sse2_kernels;  // only in builds with the vector kernels
extern const fast_kernels avx2_kernels;

namespace dispatch {
extern const fast_kernels* active;
}

// The kernels of the highest level the processor and the build have, lowered by the
// environment variable TAVRIK_VECTOR_LEVEL (scalar, sse2) so that tests can run each level.
inline const fast_kernels& active_kernels()
{
    return *dispatch::active;
}

// The highest level that the processor and the build have.
vector_level machine_vector_level();

// Makes level the active one, for tests; false, changing nothing, above machine_vector_level.
bool use_vector_level(vector_level level);

}  // namespace tavrik
