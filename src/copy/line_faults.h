// The faults of one line as the converter writes it: its broken bytes, and its characters
// that the output code has no code for; and the copy of a line that is not text with its
// broken bytes replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/code_char.h"

namespace tavrik {

struct line_faults {
    std::size_t broken = 0;   // bytes passed on alone, or replaced with --replace
    std::size_t no_code = 0;  // characters written as '?' or U+FFFD, or as their bytes stand
};

// The faults of the line read in line_code and written in output_code. A line that is not
// text goes out as it came in: its broken bytes are those that a reader of the output code
// would pass on alone (in JIS, every byte from 0x80 up).
line_faults faults_of_line(std::string_view line, text_code line_code, text_code output_code);

// A line that is not text, copied at out with each of those broken bytes replaced
// (--replace); out has output_room(output_code, line.size()) bytes. Returns the end.
std::uint8_t* put_copied_line(std::uint8_t* out, std::string_view line, text_code output_code);

}  // namespace tavrik
