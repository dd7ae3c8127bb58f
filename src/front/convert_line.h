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

// How the lines of a stream are read: the input assumption, and the line context that the
// lines before leave; with by_context (--context), an undecided line in the code of the
// nearest line before it whose own bytes settled it as Shift JIS or EUC-JP, where there is
// one; or, with a forced code (--from), every line with a byte from 0x80 up or an ESC in
// that code.
struct stream_reading {
    text_code input_assumption;
    text_code forced = code_undecided;
    bool by_context = false;
    line_context context{};
    text_code last_two_byte = code_undecided;  // that nearest line's code, with by_context
    text_code last_detected = code_undecided;  // the last line's code before the assumption

    // The code an undecided line is read in.
    text_code assumption() const { return last_two_byte != code_undecided ? last_two_byte : input_assumption; }

    // The code a line of this verdict is read in, taking it into the context.
    text_code read(line_verdict verdict)
    {
        const text_code code = context.read(verdict);
        last_detected = code;
        if (code == code_undecided)
            return assumption();
        if (by_context && (code == code_sjis || code == code_euc))
            last_two_byte = code;
        return code;
    }
    text_code code_of(std::string_view line, std::size_t plain_prefix = 0)
    {
        if (forced != code_undecided) [[unlikely]]
            return last_detected = forced_line_code(line, forced);
        return read(judge_line_code(line, plain_prefix));
    }
    // The same, leaving the context as it is.
    text_code peek(line_verdict verdict) const
    {
        if (forced != code_undecided) [[unlikely]]
            return forced;
        const text_code code = context.code_of(verdict);
        return code == code_undecided ? assumption() : code;
    }
};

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
