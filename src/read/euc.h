// The EUC-JP reader: one character per call; malformed bytes go on one at a time.
// Inline, so that the fast paths fold it into their loops. The block kernels
// (fast/blocks.h) restate its pair ranges.
#pragma once

#include "core/named_bytes.h"
#include "read/reading.h"
#include "read/sound_mark.h"

namespace tavrik {

constexpr bool is_euc_byte(std::uint8_t b)
{
    return in_range(b, 0xA1, 0xFE);
}

// Folds an EUC-JP sound mark (8E DE or 8E DF) that follows a kana, as Shift JIS does.
inline std::size_t read_euc_kana(const std::uint8_t* p, code_char& c)
{
    const bool mark_follows = p[2] == single_shift_2;
    const std::uint32_t code =
        fold_sound_mark(p[1] - 0x80u, mark_follows && p[3] == 0xDE, mark_follows && p[3] == 0xDF);
    c = {set_kana, code};
    return has_sound_mark(code) ? 4 : 2;
}

inline std::size_t read_euc(const std::uint8_t* p, code_char& c)
{
    const std::uint8_t first = p[0];
    if (in_range(first, 0x20, 0x7E)) {
        c = {set_ascii, first};
        return 1;
    }
    if (is_euc_byte(first) && is_euc_byte(p[1])) {
        c = {set_kanji, (first - 0x80u) << 8 | (p[1] - 0x80u)};
        return 2;
    }
    if (first == single_shift_2 && in_range(p[1], 0xA0, 0xDF))
        return read_euc_kana(p, c);
    // Only with two EUC bytes after it is SS3 a supplement character; else it passes on
    // alone, so that the bytes after it (ASCII, a pair) are read as what they are.
    if (first == single_shift_3 && is_euc_byte(p[1]) && is_euc_byte(p[2])) {
        c = {set_supplement, (p[1] - 0x80u) << 8 | (p[2] - 0x80u)};
        return 3;
    }
    // Controls, 0x7F, a lone single shift, a lead without its trail: passed through.
    c = {set_byte, first};
    return 1;
}

// Printable ASCII reads as itself, set_ascii, in every state. Only a single shift makes a
// step look further than one byte ahead, so a table indexed by the next two bytes stands
// for every other step.
struct euc_reading {
    static constexpr text_code encoding = code_euc;
    static constexpr std::size_t look_ahead = 3;
    static std::size_t decode(const std::uint8_t* p, code_char& c) { return read_euc(p, c); }
    static constexpr std::uint32_t printable_set(const code_char&) { return set_ascii; }
    static constexpr bool has_pair_table = true;
    static constexpr code_char pair_state{set_ascii, 0};
    static constexpr bool pair_table_applies(const code_char&) { return true; }
    static constexpr bool pair_table_covers(std::uint8_t first)
    {
        return first != single_shift_2 && first != single_shift_3;
    }
};

}  // namespace tavrik
