// The vocabulary every layer shares: set numbers, the decoded character, the reader type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tavrik/tavrik.h"  // text_code

namespace tavrik {

// Character sets of a decoded character; for the JIS reader also its shift state.
inline constexpr std::uint32_t set_ascii = 0;       // printable ASCII 0x20..0x7E
inline constexpr std::uint32_t set_byte = 1;        // any other single byte, passed through
inline constexpr std::uint32_t set_kanji = 2;       // JIS X 0208 row/cell code
inline constexpr std::uint32_t set_kana = 3;        // JIS X 0201 half-width katakana
inline constexpr std::uint32_t set_supplement = 4;  // JIS X 0212 row/cell code

// Sound marks folded into a set_kana code by the readers.
inline constexpr std::uint32_t voiced_mark = 0x4000;
inline constexpr std::uint32_t semi_voiced_mark = 0x8000;

// The kana codes that name a katakana (0x20 reads like 0x25); the JIS katakana state also
// hands over 0x60..0x7E, which name none.
inline constexpr std::uint32_t first_kana = 0x20;
inline constexpr std::uint32_t last_kana = 0x5F;

// One decoded character. A code of 0 means "nothing to write for this step".
struct code_char {
    std::uint32_t set;
    std::uint32_t code;
};

// Decodes the character at p into c and returns the bytes consumed: 1 to 4, and up to 6
// for a UTF-8 kana with the sound mark folded into it.
// Bytes past the end of the line must read as 0: callers hand readers padded storage.
using reader_fn = std::size_t (*)(const std::uint8_t* p, code_char& c);

constexpr bool in_range(std::uint8_t b, std::uint8_t lo, std::uint8_t hi)
{
    return lo <= b && b <= hi;
}

// Whether a row/cell code has a row of 0x21..last_row and a cell of 0x21..0x7E.
constexpr bool in_rows(std::uint32_t code, std::uint32_t last_row)
{
    const std::uint32_t row = code >> 8;
    const std::uint32_t cell = code & 0xFF;
    return row >= 0x21 && row <= last_row && cell >= 0x21 && cell <= 0x7E;
}

}  // namespace tavrik
