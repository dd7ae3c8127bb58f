// The Unicode of each JIS row/cell code as UTF-8, and the code of each character back:
// generated into utf8_tables.cpp by tools/make_utf8_tables.py.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/code_char.h"

namespace tavrik {

// An entry of the two tables below: the UTF-8 bytes with the first in bits 0..7, so that a
// little-endian 4-byte store writes them in order, and their count (1..3) in bits 24..31.
// A code with no character holds U+FFFD.
inline constexpr std::size_t utf8_table_cells = 94;

// Where a code of rows and cells 0x21.. is in either table.
constexpr std::size_t utf8_table_index(std::uint32_t code)
{
    return ((code >> 8) - 0x21) * utf8_table_cells + ((code & 0xFF) - 0x21);
}

// set_kanji codes of rows 0x21..0x98, all that Shift JIS pairs reach: code page 932's
// character for the pair, which takes in NEC row 13, the NEC-selected and IBM rows and the
// user-defined rows (private use U+E000..U+E757).
extern const std::array<std::uint32_t, (0x98 - 0x20) * utf8_table_cells> kanji_utf8;

// set_supplement codes of rows 0x21..0x7E, JIS X 0212 as EUC-JP gives it.
extern const std::array<std::uint32_t, (0x7E - 0x20) * utf8_table_cells> supplement_utf8;

struct utf8_jis_entry {
    std::uint32_t code_point;
    std::uint16_t jis_code;
    std::uint8_t set;  // set_kanji or set_supplement
};

// Every character of the two tables, by code point, with the code its reader hands on where
// codes share a character: set_kanji before set_supplement, never an IBM extension row
// (normalisation moves those away), else the lower code. A few characters without a code
// of their own (U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+2014, U+00A5, U+203E)
// fold onto their look-alikes' set_kanji codes, which write back as the look-alikes, and
// the combining sound marks U+3099 and U+309A, where no kana takes them, onto ゛ and ゜.
extern const std::span<const utf8_jis_entry> utf8_to_jis;

// The entry of the code point, or nullptr when no code has it.
inline const utf8_jis_entry* find_jis(std::uint32_t code_point)
{
    const auto it = std::lower_bound(
        utf8_to_jis.begin(), utf8_to_jis.end(), code_point,
        [](const utf8_jis_entry& entry, std::uint32_t wanted) {
            return entry.code_point < wanted;
        });
    return it != utf8_to_jis.end() && it->code_point == code_point ? &*it : nullptr;
}

// utf8_to_jis again, in two levels over the BMP so that a reader finds a character's code
// in two loads: jis_block_of names the block of each 64 code points, whose entries in
// jis_blocks hold a set_kanji code, a set_supplement code plus jis_supplement_offset, or 0.
inline constexpr std::uint32_t jis_supplement_offset = 0x7200;
extern const std::array<std::uint16_t, 1024> jis_block_of;
extern const std::uint16_t jis_blocks[];
extern const std::size_t jis_block_entries;  // the size of jis_blocks

// The code that an entry of jis_blocks holds; {set_ascii, 0} for none.
constexpr code_char jis_of_block_entry(std::uint32_t value)
{
    if (value >= 0x9300)  // set_kanji rows end at 0x92
        return {set_supplement, value - jis_supplement_offset};
    return {value == 0 ? set_ascii : set_kanji, value};
}

// Where the entry of a code point of the BMP is in jis_blocks.
inline std::size_t jis_block_index(std::uint32_t code_point)
{
    return std::size_t{jis_block_of[code_point >> 6]} * 64 + (code_point & 63);
}

// The code a reader hands on for a code point, as utf8_to_jis has it; {set_ascii, 0} when
// no code has it.
inline code_char jis_of_code_point(std::uint32_t code_point)
{
    if (code_point > 0xFFFF)
        return {set_ascii, 0};
    return jis_of_block_entry(jis_blocks[jis_block_index(code_point)]);
}

}  // namespace tavrik
