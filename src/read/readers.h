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
// Written without branches: which of its two rows a lead gives is close to a coin toss
// in running text, and a mispredicted branch costs more than the arithmetic.
constexpr std::uint32_t sjis_pair_to_jis(std::uint8_t lead, std::uint8_t trail)
{
    const std::uint32_t even_row = trail >= 0x9F;
    const std::uint32_t row = 2u * lead - (lead <= 0x9F ? 0xE1u : 0x161u) + even_row;
    // Trails 0x40..0x7E, 0x80..0x9E and 0x9F..0xFC start at cell 0x21; 0x7F is skipped.
    const std::uint32_t cell = trail - 0x1Fu - (trail >= 0x80 ? 1u : 0u) - even_row * 0x5Eu;
    return row << 8 | cell;
}

}  // namespace tavrik
