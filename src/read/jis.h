// The JIS 7-bit reader: escape sequences and SO/SI switch the shift state kept in c.set.
// Inline, so that the fast paths fold it into their loops. The block kernels and the
// runs of lines (fast/blocks.h, fast/line_runs.h) restate its kanji runs and escapes.
#pragma once

#include "core/named_bytes.h"
#include "read/reading.h"
#include "read/sound_mark.h"

namespace tavrik {

// Escape sequences the reader understands; anything else leaves the ESC as a plain byte.
// Only bytes already matched lead to a further look, so this never reads past a 0.
inline std::size_t read_escape(const std::uint8_t* p, code_char& c)
{
    switch (p[1]) {
    case '$':
        if (p[2] == '@' || p[2] == 'B') {  // ESC $ @, ESC $ B
            c = {set_kanji, 0};
            return 3;
        }
        if (p[2] == '(') {
            if (p[3] == '@' || p[3] == 'B') {  // ESC $ ( @, ESC $ ( B
                c = {set_kanji, 0};
                return 4;
            }
            if (p[3] == 'D') {  // ESC $ ( D
                c = {set_supplement, 0};
                return 4;
            }
        }
        break;
    case '(':
        if (p[2] == 'B' || p[2] == 'J') {  // ESC ( B, ESC ( J
            c = {set_ascii, 0};
            return 3;
        }
        if (p[2] == 'I') {  // ESC ( I
            c = {set_kana, 0};
            return 3;
        }
        break;
    case 'K':  // ESC K
        c = {set_kanji, 0};
        return 2;
    case 'H':  // ESC H
        c = {set_ascii, 0};
        return 2;
    default:
        break;
    }
    c = {set_byte, esc};
    return 1;
}

// A kana in the katakana state, 7-bit (marks 5E/5F) or 8-bit (marks DE/DF).
inline std::size_t read_jis_kana(const std::uint8_t* p, code_char& c, std::uint8_t form)
{
    const std::uint32_t code = fold_sound_mark(p[0] - form, p[1] == 0x5E + form, p[1] == 0x5F + form);
    c = {set_kana, code};
    return has_sound_mark(code) ? 2 : 1;
}

inline std::size_t read_jis(const std::uint8_t* p, code_char& c)
{
    const std::uint8_t first = p[0];
    const std::uint32_t state = c.set;
    if (first < 0x20) {
        if (first == shift_out) {
            c = {set_kana, 0};
            return 1;
        }
        if (first == shift_in) {
            c = {set_ascii, 0};
            return 1;
        }
        if (first == esc)
            return read_escape(p, c);
        c = {set_byte, first};  // any other control ends a run: pass-through state
        return 1;
    }
    if (first <= 0x7E) {
        if (state == set_kanji || state == set_supplement) {
            c = {state, std::uint32_t{first} << 8 | p[1]};  // the partner is taken as it comes
            return 2;
        }
        if (state == set_kana) {
            if (first <= 0x5F)
                return read_jis_kana(p, c, 0x00);
            c = {set_kana, first};  // 0x60..0x7E: no katakana, no mark look-ahead
            return 1;
        }
        c = {state, first};  // ASCII or pass-through state
        return 1;
    }
    if (state == set_kana && in_range(first, 0xA1, 0xDF))
        return read_jis_kana(p, c, 0x80);
    c = {set_byte, first};  // 0x7F and 8-bit bytes outside a katakana run
    return 1;
}

// In the ASCII and
// pass-through states a printable byte reads as itself in the set of the state and keeps
// the state. In the kanji state a printable first byte takes the next byte as its partner,
// whatever it is, and keeps the state: a table indexed by the pair stands for that step.
struct jis_reading {
    static constexpr text_code encoding = code_jis;
    static constexpr std::size_t look_ahead = 3;
    static std::size_t decode(const std::uint8_t* p, code_char& c) { return read_jis(p, c); }
    static constexpr std::uint32_t printable_set(const code_char& c)
    {
        return c.set == set_ascii || c.set == set_byte ? c.set : no_printable_set;
    }
    static constexpr bool has_pair_table = true;
    static constexpr code_char pair_state{set_kanji, 0};
    static constexpr bool pair_table_applies(const code_char& c) { return c.set == set_kanji; }
    static constexpr bool pair_table_covers(std::uint8_t first) { return in_range(first, 0x20, 0x7E); }
};

}  // namespace tavrik
