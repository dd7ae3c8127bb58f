// The Shift JIS pair arithmetic, both ways: a lead and trail to a JIS row/cell code and back.
// The block kernels (fast/blocks.h) restate it on vectors.
#pragma once

#include <cstdint>

#include "core/code_char.h"

namespace tavrik {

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

// The Shift JIS pair of a JIS X 0208 code of rows 0x21..0x98 and cells 0x21..0x7E, the lead
// in bits 8..15: the inverse of sjis_pair_to_jis.
constexpr std::uint32_t jis_to_sjis_pair(std::uint32_t code)
{
    const std::uint32_t row = code >> 8;
    const std::uint32_t cell = code & 0xFF;
    const std::uint32_t lead = ((row - 1) >> 1) + (row < 0x5F ? 0x71 : 0xB1);
    // Odd rows take trails 0x40..0x9E (0x7F is no trail byte), even rows 0x9F..0xFC.
    const std::uint32_t trail = (row & 1) != 0 ? cell + (cell < 0x60 ? 0x1F : 0x20) : cell + 0x7E;
    return lead << 8 | trail;
}

// Whether jis_to_sjis_pair applies: the rows and cells that Shift JIS pairs reach.
constexpr bool has_sjis_pair(std::uint32_t code)
{
    return in_rows(code, 0x98);
}

}  // namespace tavrik
