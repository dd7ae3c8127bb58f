// Which bytes of one reader step no character takes: the broken bytes, which every writer
// passes on as they are, and --replace writes as one replacement character each.
#pragma once

#include <cstddef>

#include "core/code_char.h"

namespace tavrik {

// The broken bytes of a step that consumed `used` bytes and left `record`: a byte from 0x80
// up that the reader passed on alone (a cut-short UTF-8 character is such bytes), or both
// bytes of a JIS kanji run's pair outside the 94 x 94 set, as a kanji run takes its partner
// as it comes. A lone byte of a kanji run at the end of a line is the loop's to count.
constexpr std::size_t broken_bytes_of(const code_char& record, std::size_t used)
{
    if (record.set == set_byte)
        return record.code >= 0x80 ? 1 : 0;
    if ((record.set == set_kanji || record.set == set_supplement) && record.code != 0) {
        const std::uint32_t row = record.code >> 8;
        const std::uint32_t cell = record.code & 0xFF;
        return row < 0x21 || !in_range(static_cast<std::uint8_t>(cell), 0x21, 0x7E) ? used : 0;
    }
    return 0;
}

}  // namespace tavrik
