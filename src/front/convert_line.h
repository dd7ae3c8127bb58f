// Converts one line: detect its encoding, then copy it or read and write it again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fast/utf8_line_scan.h"
#include "core/code_char.h"
#include "tavrik/tavrik.h"  // declares convert_line

namespace tavrik {

// How a line is read: the detector's answer, and the code the line is read in, which is
// input_assumption when that is undecided. The line loop and the report both take it.
struct line_reading {
    text_code detected;
    text_code code;
};

// The first plain_prefix bytes are known to be printable ASCII, TAB, SO or SI.
inline line_reading line_reading_of(std::string_view line, text_code input_assumption, std::size_t plain_prefix = 0)
{
    const text_code detected = detect_line_code(line, plain_prefix);
    return {detected, detected == code_undecided ? input_assumption : detected};
}

// The code a line is read in.
inline text_code line_code_of(std::string_view line, text_code input_assumption, std::size_t plain_prefix = 0)
{
    return line_reading_of(line, input_assumption, plain_prefix).code;
}

// Whether the line goes out as it came in: lines of ASCII or not text, or output in either.
constexpr bool is_copied(text_code output_code, text_code line_code)
{
    return output_code == code_ascii || output_code == code_not_text || line_code == code_ascii ||
           line_code == code_not_text;
}

// The line read in line_code written in output_code by the fast path, appended to result.
void write_line_into(std::string& result, std::string_view line, text_code line_code, text_code output_code);

// convert_line appended to result, so that a caller converting many lines reuses one string.
void convert_line_into(std::string& result, std::string_view line, text_code output_code,
                       text_code input_assumption);

}  // namespace tavrik
