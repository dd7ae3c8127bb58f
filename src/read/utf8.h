// The UTF-8 reader: one character per call, each to the JIS code that the Unicode tables
// give it; half-width katakana as kana, with a sound mark after them folded in, and a
// combining sound mark folded into the kana before it that takes it.
// Inline, so that the fast paths fold it into their loops.
#pragma once

#include <cstring>
#include <string_view>

#include "read/combining_marks.h"
#include "read/reading.h"
#include "read/sound_mark.h"
#include "unicode/utf8_tables.h"

namespace tavrik {

constexpr bool is_utf8_continuation(std::uint8_t b)
{
    return in_range(b, 0x80, 0xBF);
}

// The length of the well-formed sequence at p (1 for ASCII), or 0: no overlong form, no
// surrogate, nothing above U+10FFFF. The second byte's range depends on the first.
constexpr std::size_t utf8_sequence_length(const std::uint8_t* p)
{
    const std::uint8_t b = p[0];
    if (b < 0x80)
        return 1;
    if (in_range(b, 0xC2, 0xDF))
        return is_utf8_continuation(p[1]) ? 2 : 0;
    if (in_range(b, 0xE0, 0xEF)) {
        const std::uint8_t lo = b == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t hi = b == 0xED ? 0x9F : 0xBF;
        return in_range(p[1], lo, hi) && is_utf8_continuation(p[2]) ? 3 : 0;
    }
    if (in_range(b, 0xF0, 0xF4)) {
        const std::uint8_t lo = b == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t hi = b == 0xF4 ? 0x8F : 0xBF;
        return in_range(p[1], lo, hi) && is_utf8_continuation(p[2]) && is_utf8_continuation(p[3]) ? 4 : 0;
    }
    return 0;
}

// The code point of a well-formed sequence of the given length (2..4).
constexpr std::uint32_t utf8_code_point(const std::uint8_t* p, std::size_t length)
{
    std::uint32_t cp = p[0] & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        cp = cp << 6 | (p[i] & 0x3Fu);
    return cp;
}

inline constexpr std::uint32_t first_half_width_kana = 0xFF61;  // ｡, JIS X 0201 0xA1
inline constexpr std::uint32_t last_half_width_kana = 0xFF9F;   // ﾟ, 0xDF

// A half-width katakana at p, U+FF61..U+FF9F, as the Shift JIS byte of the kana, with the
// sound mark after it folded in where the kana takes it: ﾞ and ﾟ (EF BE 9E and EF BE 9F),
// and with combining also U+3099 and U+309A, which UTF-8 output keeps as they are.
inline std::size_t read_half_width_kana(const std::uint8_t* p, code_char& c, bool combining)
{
    const std::uint32_t kana = utf8_code_point(p, 3) - 0xFF40;
    const bool half_mark = p[3] == 0xEF && p[4] == 0xBE;
    const std::uint32_t mark = combining ? combining_mark_at(p + 3) : 0;
    const std::uint32_t code = fold_sound_mark(kana, (half_mark && p[5] == 0x9E) || mark == combining_voiced,
                                               (half_mark && p[5] == 0x9F) || mark == combining_semi_voiced);
    c = {set_kana, code};
    return has_sound_mark(code) ? 6 : 3;
}

// The character of three bytes at p, code point cp, and the combining mark after it as the
// one character they compose into, where that has a JIS code; else false, and the mark is
// read on its own next, as its spacing form.
inline bool read_combined_kana(const std::uint8_t* p, std::uint32_t cp, code_char& c)
{
    const std::uint32_t mark = combining_mark_at(p + 3);
    if (mark == 0)
        return false;
    const std::uint32_t combined = combined_with_mark(cp, mark);
    if (combined == 0)
        return false;
    const code_char folded = jis_of_code_point(combined);
    if (folded.code == 0)
        return false;
    c = folded;
    return true;
}

inline std::size_t read_utf8(const std::uint8_t* p, code_char& c)
{
    const std::uint8_t first = p[0];
    if (first < 0x80) {
        c = {in_range(first, 0x20, 0x7E) ? set_ascii : set_byte, first};
        return 1;
    }
    const std::size_t length = utf8_sequence_length(p);
    if (length == 0) {  // a broken byte, or a character cut short by the end of the line
        c = {set_byte, first};
        return 1;
    }
    const std::uint32_t cp = utf8_code_point(p, length);
    if (cp >= first_half_width_kana && cp <= last_half_width_kana)
        return read_half_width_kana(p, c, true);
    if (length == 3 && read_combined_kana(p, cp, c))
        return 6;
    c = jis_of_code_point(cp);
    if (c.code == 0)  // no JIS code has the character
        c = {set_ascii, '?'};
    return length;
}

// The bytes at the end of a line, well-formed UTF-8 before them, that read_utf8 passes on
// alone: its last character, cut short by the line end; 0 where there is none.
inline std::size_t cut_short_end(std::string_view line)
{
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t n = line.size();
    for (std::size_t back = 1; back <= n && back <= 3; ++back) {
        const std::uint8_t* const lead = bytes + (n - back);
        if (is_utf8_continuation(*lead))
            continue;
        std::uint8_t padded[4] = {};  // bytes past the end read as 0, as in every reader
        std::memcpy(padded, lead, back);
        return *lead >= 0x80 && utf8_sequence_length(padded) == 0 ? back : 0;
    }
    return 0;
}

// Printable ASCII reads as itself, set_ascii, in every state. No pair table stands for a
// step: characters take up to four bytes.
struct utf8_reading {
    static constexpr text_code encoding = code_utf8;
    static constexpr std::size_t look_ahead = 5;  // a kana and its sound mark, three bytes each
    static std::size_t decode(const std::uint8_t* p, code_char& c) { return read_utf8(p, c); }
    static constexpr std::uint32_t printable_set(const code_char&) { return set_ascii; }
    static constexpr bool has_pair_table = false;
    static constexpr code_char pair_state{set_ascii, 0};
    static constexpr bool pair_table_applies(const code_char&) { return false; }
    static constexpr bool pair_table_covers(std::uint8_t) { return false; }
};

}  // namespace tavrik
