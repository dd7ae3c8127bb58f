// faults_of_line (copy/line_faults.h) for speed: in a line of Shift JIS or EUC-JP, bytes
// below 0x80 (which are never broken and always have a code) are stepped over a word at a
// time, and every other step is one lookup in a table of the step's faults, each entry
// made when the walk first meets it from the reader's own step and the writer's has_code,
// so that it restates no rule; in a UTF-8 line written in another code, each three-byte
// character by its code point.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/code_char.h"
#include "copy/line_faults.h"

namespace tavrik {

// The faults of the line read in line_code and written in output_code.
line_faults count_line_faults(std::string_view line, text_code line_code, text_code output_code);

}  // namespace tavrik
