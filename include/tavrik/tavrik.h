// tavrik's library interface: convert one line of Japanese text between JIS 7-bit,
// Shift JIS, EUC-JP and UTF-8, and tell which of them a line is in.
//
// Link the target tavrik::tavrik (find_package(tavrik)); C++20, namespace tavrik.
// A line is a byte string without its line end. Nothing here throws, keeps state
// between calls or rejects input: malformed bytes pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tavrik {

// Names an encoding: the detector's answer, the output code and the input assumption.
enum text_code : int {
    code_undecided = -1,  // 8-bit bytes seen, encoding not decided
    code_ascii = 0,       // nothing to convert
    code_not_text = 1,    // not convertible text
    code_jis = 2,
    code_sjis = 3,
    code_euc = 4,
    code_utf8 = 5,  // a detector answer and an output code, never an input assumption
};

// The encoding of one line, decided by its first deciding item: code_ascii, code_not_text,
// code_jis, code_sjis, code_euc, or code_undecided when its 8-bit bytes fit both
// Shift JIS and EUC-JP. A line that would be Shift JIS, EUC-JP or undecided is code_utf8
// when it is well-formed UTF-8 (a last character cut short aside) and has a character of
// three or four bytes or is well-formed in neither Shift JIS nor EUC-JP.
text_code detect_code(std::string_view line);

// The line converted to output_code (code_jis, code_sjis, code_euc or code_utf8), without a
// line end. A UTF-8 line written as UTF-8 comes back as it is, but for its half-width
// katakana; in the other codes a character that no JIS code has becomes '?'.
// input_assumption (code_jis, code_sjis or code_euc) replaces an undecided answer.
// Lines of ASCII and lines that are not text come back unchanged; half-width katakana
// come out full-width and IBM extension characters under their NEC codes.
std::string convert_line(std::string_view line, text_code output_code, text_code input_assumption);

}  // namespace tavrik
