// scan_utf8 (detect/detect_code.h), the detector's check of the UTF-8 line rule, with ASCII
// eight bytes a step and the three-byte sequences of Japanese text on a path of their own,
// as a UTF-8 line is read whole; and the detector that takes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/byte_words.h"
#include "detect/detect_code.h"
#include "read/utf8.h"

namespace tavrik {

// Whether p[0..3) is a sequence of three bytes whose lead takes any continuation bytes:
// 0xE1..0xEC and 0xEE..0xEF, those of Japanese text among them.
inline bool is_plain_three_byte(const std::uint8_t* p)
{
    return in_range(p[0], 0xE1, 0xEF) && p[0] != 0xED && is_utf8_continuation(p[1]) && is_utf8_continuation(p[2]);
}

inline bool scan_utf8_words(const std::uint8_t* p, const std::uint8_t* end, bool& long_sequence)
{
    while (end - p >= 12) {  // at least five bytes from the first 8-bit byte of the word on
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t high = word & every_byte(0x80);
        if (high == 0) {
            p += 8;
            continue;
        }
        p += first_marked_byte(high);
        // Japanese text has such sequences one after another, taken here without a word.
        if (is_plain_three_byte(p)) {
            long_sequence = true;
            do
                p += 3;
            while (end - p >= 3 && is_plain_three_byte(p));
            continue;
        }
        const std::size_t length = utf8_sequence_length(p);
        if (length == 0)
            return false;  // a character cut short ends the line, and five bytes are left
        long_sequence |= length >= 3;
        p += length;
    }
    return scan_utf8(p, end, long_sequence);
}

// detect_code_from and judge_line with the scan above.
inline text_code detect_line_code(std::string_view line, std::size_t start)
{
    return detect_code_from(line, start, scan_utf8_words);
}
inline line_verdict judge_line_code(std::string_view line, std::size_t start)
{
    return judge_line(line, start, scan_utf8_words);
}

// The code a line is read in where every line with a byte from 0x80 up or an ESC is read
// in `forced`, without the detector (--from): `forced`, or ASCII for the others, which go out
// as they came in.
inline text_code forced_line_code(std::string_view line, text_code forced)
{
    for (const char c : line) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0x80 || b == 0x1B)
            return forced;
    }
    return code_ascii;
}

}  // namespace tavrik
