// The reference conversion: one reader call through the pointer per character, output
// staged in a kanji_buffer, no fast path. The fast paths are tested against it byte for
// byte; nothing installed uses it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/code_char.h"
#include "detect/detect_code.h"

namespace tavrik {

// Converts one line with the given reader; the result holds no line end.
using plain_writer_fn = std::string (*)(std::string_view line, reader_fn reader);

std::string plain_write_jis(std::string_view line, reader_fn reader);
std::string plain_write_euc(std::string_view line, reader_fn reader);
std::string plain_write_sjis(std::string_view line, reader_fn reader);
std::string plain_write_utf8(std::string_view line, reader_fn reader);

// The writer of output_code (code_jis, code_euc, code_utf8; anything else Shift JIS).
plain_writer_fn plain_writer_for(text_code output_code);

// The line read in line_code written in output_code: a UTF-8 line written as UTF-8 is
// copied, its half-width katakana widened; any other by the plain writer and the reader.
std::string plain_write_line(std::string_view line, text_code line_code, text_code output_code);

// What the reference loop counts of a line: its broken bytes, and its characters that the
// output code has no code for.
struct plain_faults {
    std::size_t broken = 0;
    std::size_t no_code = 0;
};

// plain_convert_line below, with the line's faults added to faults, and with replace each
// broken byte replaced: '?', or U+FFFD in UTF-8. A line that is not text goes out as it
// came in, but for the bytes that the reader of the output code (in JIS, any byte from 0x80
// up) would pass on alone, which count as broken.
std::string plain_convert_line(std::string_view line, text_code output_code, text_code input_assumption, bool replace,
                               plain_faults& faults);

// The same for a line whose detector answer (or its context's, line_context) is detected.
std::string plain_convert_detected(std::string_view line, text_code detected, text_code output_code,
                                   text_code input_assumption, bool replace, plain_faults& faults);

// convert_line by the reference: the detector, then the line copied or written by the
// plain writer with the reader of its code.
std::string plain_convert_line(std::string_view line, text_code output_code, text_code input_assumption);

// plain_convert_line for the next line of a stream, read as its context reads it, which
// then takes the line in.
std::string plain_convert_next_line(line_context& context, std::string_view line, text_code output_code,
                                    text_code input_assumption);

}  // namespace tavrik
