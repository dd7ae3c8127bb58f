// The three input decoders; each turns the bytes at p into one code_char.
#pragma once

#include "read/code_char.h"

namespace tavrik {

// JIS 7-bit with escape sequences and SO/SI; keeps its shift state in c.set.
std::size_t read_jis(const std::uint8_t* p, code_char& c);

// Shift JIS; folds a following half-width sound mark into a katakana.
std::size_t read_sjis(const std::uint8_t* p, code_char& c);

// EUC-JP, with the single shifts 0x8E (katakana) and 0x8F (JIS X 0212).
std::size_t read_euc(const std::uint8_t* p, code_char& c);

// Row/cell code of a Shift JIS pair (lead 0x81..0x9F or 0xE0..0xFC, a valid trail).
constexpr std::uint32_t sjis_pair_to_jis(std::uint8_t lead, std::uint8_t trail)
{
    std::uint32_t row = lead <= 0x9F ? 2u * lead - 0xE1 : 2u * lead - 0x161;
    std::uint32_t cell;
    if (trail >= 0x9F) {
        row += 1;
        cell = trail - 0x7Eu;
    } else if (trail >= 0x80) {
        cell = trail - 0x20u;
    } else {
        cell = trail - 0x1Fu;
    }
    return row << 8 | cell;
}

}  // namespace tavrik
