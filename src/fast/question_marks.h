// For the report of a run of UTF-8 lines: its '?' in, its '?' out, and the bytes that
// leave its lines to be counted one by one, by a vector pass of the level (utf8_glance.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/code_char.h"

namespace tavrik {

// How many lines a stretch of input holds, and how many of them hold a marked byte.
struct marked_lines {
    std::size_t lines = 0;
    std::size_t marked = 0;
};

// What a report sees of a run of UTF-8 lines at a glance.
struct utf8_glance {
    std::size_t questions = 0;  // '?' bytes
    marked_lines lines;         // those with a byte from 0x80 up are marked
    // A byte that may make its line no text (a control but TAB, LF, CR, SO and SI), one
    // that breaks UTF-8 (the detector lets a UTF-8 line hold a few, and end in a character
    // cut short), or, for EUC-JP and JIS output, the lead EE of the user-defined
    // characters, which those codes have no code for and write as their bytes stand
    // rather than as '?'.
    bool unsure = false;
};

// What a vector pass over a stretch of a UTF-8 run finds (fast/utf8_glance.h): its '?',
// its lines, and whether a byte makes the glance unsure, the lead asked for among them.
struct utf8_run_bytes {
    std::size_t questions = 0;
    marked_lines lines;
    bool unsure = false;
};

// The glance at the lines of a UTF-8 run written in output_code; unsure where the level
// has no vector pass.
utf8_glance glance_at_utf8_run(std::string_view lines, text_code output_code);

// The '?' that output_code writes as ASCII in output: in JIS, those outside the two-byte
// sets (each line starts in ASCII, ESC ( B goes back to it, any other escape leaves it).
std::size_t ascii_questions(std::string_view output, text_code output_code);

}  // namespace tavrik
