// The UTF-8 writer's steps: no shift state; each JIS code goes out as the UTF-8 bytes of its
// character, single bytes as they are.
#pragma once

#include "core/code_char.h"
#include "core/sjis_pair.h"
#include "unicode/utf8_tables.h"

namespace tavrik {

struct utf8_steps {
    static constexpr text_code encoding = code_utf8;

    // U+FFFD as a table entry: the character of a code that has none.
    static constexpr std::uint32_t no_character = 0x03BDBFEF;

    // Whether the character has a code here, rather than U+FFFD. Codes outside the tables
    // are broken bytes, not characters.
    static bool has_code(const code_char& c)
    {
        if (c.set == set_kanji && has_sjis_pair(c.code))
            return kanji_utf8[utf8_table_index(c.code)] != no_character;
        if (c.set == set_supplement && in_rows(c.code, 0x7E))
            return supplement_utf8[utf8_table_index(c.code)] != no_character;
        return true;
    }

    // A kanji code gives the character of the Shift JIS pair that sjis_steps writes for
    // it. Codes outside the tables come only from broken JIS input and go out as they
    // stand, as the other writers write them.
    template <typename Out>
    void emit(const code_char& c, Out& out)
    {
        if (c.set == set_kanji && has_sjis_pair(c.code))
            put_utf8(kanji_utf8[utf8_table_index(c.code)], out);
        else if (c.set == set_supplement && in_rows(c.code, 0x7E))
            put_utf8(supplement_utf8[utf8_table_index(c.code)], out);
        else
            out.put_code(c.code);
    }

    template <typename Out>
    void switch_set(std::uint32_t, Out&) {}  // no shift state

    template <typename Out>
    void end_line(Out&) {}

    template <typename Out>
    static void put_utf8(std::uint32_t entry, Out& out)
    {
        const std::uint32_t length = entry >> 24;
        for (std::uint32_t i = 0; i < length; ++i)
            out.put_byte(static_cast<std::uint8_t>(entry >> (8 * i)));
    }
};

}  // namespace tavrik
