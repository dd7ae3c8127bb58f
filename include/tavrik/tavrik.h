// tavrik's library interface: convert one line of Japanese text between JIS 7-bit,
// Shift JIS, EUC-JP and UTF-8, and tell which of them a line is in.
//
// Link the target tavrik::tavrik (find_package(tavrik)); C++20, namespace tavrik.
// A line is a byte string without its line end. Nothing here throws or rejects input:
// malformed bytes pass through unchanged. Only a line_stream keeps state, between its own
// calls.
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

// The lines of one text converted in their order, each as convert_line does, but for the
// lines their neighbours decide: a line whose only 8-bit characters are two-byte UTF-8 ones
// and that Shift JIS or EUC-JP would also read is UTF-8 when the nearest line before it
// that its own bytes made UTF-8, Shift JIS or EUC-JP was UTF-8, as the tool reads a file.
// One object per text, used by one thread at a time.
class line_stream {
public:
    line_stream(text_code output_code, text_code input_assumption);

    // The next line of the text converted, without a line end.
    std::string convert(std::string_view line);

private:
    text_code output_code_;
    text_code input_assumption_;
    bool after_utf8_ = false;  // the nearest line that settled its code was UTF-8
};

}  // namespace tavrik
