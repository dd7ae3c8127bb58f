// The reader steps of one line as the re-encoding loop takes them, for the loops that
// look at each step: bytes past the end of the line read as 0, and no byte past the end
// joins a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/code_char.h"
#include "read/broken_bytes.h"

namespace tavrik {

// Calls step(position, used, record, broken) for each reader step of the line: bytes past
// its end read as 0, and no byte past the end joins a character (a JIS kanji byte left alone
// there is broken). Readers look up to five bytes ahead (a UTF-8 kana and its sound mark):
// the last six bytes are read from a zero-padded copy, so the line needs no padding.
// reader is a reader_fn, or a reading's decode for the compiler to fold in.
template <typename Reader, typename Step>
inline void for_each_step(std::string_view line, Reader reader, Step step)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    constexpr std::size_t look_ahead = 5;  // a UTF-8 kana and its sound mark
    const std::size_t tail_start = length > look_ahead + 1 ? length - (look_ahead + 1) : 0;
    std::uint8_t tail[2 * (look_ahead + 1)] = {};
    if (length != 0)
        std::memcpy(tail, bytes + tail_start, length - tail_start);
    code_char record{set_ascii, 0};
    std::size_t position = 0;
    while (position < length) {
        const std::uint8_t* at = position < tail_start ? bytes + position : tail + (position - tail_start);
        std::size_t used = reader(at, record);
        std::size_t broken = 0;
        if (position + used > length) {
            record = {set_byte, at[0]};
            used = 1;
            broken = 1;
        } else {
            broken = broken_bytes_of(record, used);
        }
        step(position, used, record, broken);
        position += used;
    }
}

}  // namespace tavrik
