// The re-encoding loop: read, normalise a copy, emit; the writers supply the emit steps.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "normalize/normalize.h"
#include "read/code_char.h"
#include "write/kanji_buffer.h"

namespace tavrik {

// A writer's two steps: emit(character, buffer) and end_line(buffer).
template <typename Writer>
std::string reencode_line(std::string_view line, reader_fn reader, Writer writer)
{
    std::string result;
    {
        kanji_buffer out(result);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
        const std::size_t length = line.size();

        // Readers look up to three bytes ahead and must see 0 past the end. The last
        // four bytes are read from a zero-padded copy, so the line itself needs no padding.
        constexpr std::size_t look_ahead = 3;
        const std::size_t tail_start = length > look_ahead + 1 ? length - (look_ahead + 1) : 0;
        std::uint8_t tail[2 * (look_ahead + 1)] = {};
        if (length != 0)
            std::memcpy(tail, bytes + tail_start, length - tail_start);

        code_char record{set_ascii, 0};
        std::size_t position = 0;
        while (position < length) {
            const std::uint8_t* at =
                position < tail_start ? bytes + position : tail + (position - tail_start);
            position += reader(at, record);
            if (record.code == 0)
                continue;  // escape, shift code or 0x00: nothing to write
            code_char character = record;  // the reader's record keeps its shift state
            normalize_char(character);
            writer.emit(character, out);
        }
        writer.end_line(out);
        out.flush();
    }
    return result;
}

}  // namespace tavrik
