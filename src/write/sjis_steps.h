// The Shift JIS writer's steps: no shift state; JIS X 0212 has no room here and becomes '?'.
#pragma once

#include "core/code_char.h"
#include "core/sjis_pair.h"

namespace tavrik {

struct sjis_steps {
    static constexpr text_code encoding = code_sjis;

    // Whether the character has a code here, rather than a '?': JIS X 0212 has none.
    static constexpr bool has_code(const code_char& c) { return c.set != set_supplement; }

    template <typename Out>
    void emit(const code_char& c, Out& out)
    {
        if (!has_code(c))
            out.put_byte('?');
        else if (c.set == set_kanji)
            put_kanji(c.code, out);
        else
            out.put_code(c.code);
    }

    template <typename Out>
    void switch_set(std::uint32_t, Out&) {}  // no shift state

    template <typename Out>
    void end_line(Out&) {}

    // Codes outside the pair ranges come only from broken JIS input and go out as they
    // stand, as the JIS writer writes them.
    template <typename Out>
    static void put_kanji(std::uint32_t code, Out& out)
    {
        if (!has_sjis_pair(code)) {
            out.put_code(code);
            return;
        }
        const std::uint32_t pair = jis_to_sjis_pair(code);
        out.put_code(pair >> 8);
        out.put_code(pair & 0xFF);
    }
};

}  // namespace tavrik
