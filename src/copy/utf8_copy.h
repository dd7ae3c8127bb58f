// A UTF-8 line written as UTF-8: it goes out as it came in, but for its half-width
// katakana, which are widened as in every output. A character that no JIS code has is
// kept, and so is every broken byte and every combining sound mark.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "normalize/normalize.h"
#include "read/utf8.h"
#include "write/utf8_steps.h"

namespace tavrik {

// Whether a half-width katakana, U+FF61..U+FF9F, starts at p[0..2].
constexpr bool starts_half_width_kana(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    return b0 == 0xEF && ((b1 == 0xBD && in_range(b2, 0xA1, 0xBF)) || (b1 == 0xBE && in_range(b2, 0x80, 0x9F)));
}

template <typename Out>
void copy_utf8_line(std::string_view line, Out& out)
{
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < length ? bytes[i] : 0; };
    std::size_t copied = 0;  // the bytes before it are written
    std::size_t position = 0;
    for (;;) {
        const void* found = std::memchr(bytes + position, 0xEF, length - position);
        if (found == nullptr)
            break;
        position = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
        if (!starts_half_width_kana(at(position), at(position + 1), at(position + 2))) {
            ++position;
            continue;
        }
        out.put_bytes(bytes + copied, position - copied);
        // The reader sees 0 past the end, as everywhere: a sound mark cut short is no mark.
        std::uint8_t kana[utf8_reading::look_ahead + 1] = {};
        for (std::size_t i = 0; i < sizeof kana; ++i)
            kana[i] = at(position + i);
        code_char c{};
        position += read_half_width_kana(kana, c, false);
        widen_kana(c);
        utf8_steps{}.emit(c, out);
        copied = position;
    }
    out.put_bytes(bytes + copied, length - copied);
}

// copy_utf8_line for a line whose broken bytes do not pass through: each stretch of
// well-formed characters is copied so, and broken(out) is called for each byte that begins
// none (a line that is mostly UTF-8 may hold such bytes anywhere). Returns their number.
template <typename Out, typename Broken>
std::size_t copy_utf8_line_around(std::string_view line, Out& out, Broken broken)
{
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    std::size_t stretch = 0;  // the start of the stretch not yet copied
    std::size_t count = 0;
    for (std::size_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        std::uint8_t padded[4] = {};  // 0 past the end, as the reader sees it
        std::memcpy(padded, bytes + i, std::min<std::size_t>(length - i, 4));
        const std::size_t sequence = utf8_sequence_length(padded);
        if (sequence != 0) {
            i += sequence;
            continue;
        }
        copy_utf8_line(line.substr(stretch, i - stretch), out);
        broken(out);
        ++count;
        stretch = ++i;
    }
    copy_utf8_line(line.substr(stretch), out);
    return count;
}

}  // namespace tavrik
