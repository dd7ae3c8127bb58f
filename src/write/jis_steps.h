// The JIS 7-bit writer's steps: an escape sequence on every switch of set, back to ASCII
// at the end of the line. The runs of lines written as JIS (fast/line_runs.h) restate
// where the escapes go.
#pragma once

#include "core/code_char.h"
#include "core/named_bytes.h"
#include "write/euc_steps.h"

namespace tavrik {

constexpr bool is_double_byte(std::uint32_t set)
{
    return set == set_kanji || set == set_supplement;
}

struct jis_steps {
    static constexpr text_code encoding = code_jis;

    std::uint32_t last_set = set_ascii;

    // Whether the character has a code here: as in EUC-JP, the kanji rows past the 94 x 94
    // set have none.
    static constexpr bool has_code(const code_char& c) { return euc_steps::has_code(c); }

    template <typename Out>
    void emit(const code_char& c, Out& out)
    {
        switch_set(c.set, out);
        out.put_code(c.code);
    }

    // The escape before a character of another set than the last one.
    template <typename Out>
    void switch_set(std::uint32_t set, Out& out)
    {
        if (set != last_set) {
            if (set == set_kanji)
                out.put_string(kanji_in);
            else if (set == set_supplement)
                out.put_string(supplement_in);
            else if (is_double_byte(last_set))
                out.put_string(ascii_in);  // single bytes share the ASCII designation
            last_set = set;
        }
    }

    // A line closed in set_byte also gets ESC ( B, though no switch to it wrote one.
    template <typename Out>
    void end_line(Out& out)
    {
        if (last_set != set_ascii)
            out.put_string(ascii_in);
    }
};

}  // namespace tavrik
