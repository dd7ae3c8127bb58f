// Decides the encoding of one line from its first deciding item.
#pragma once

#include "core/code_char.h"
#include "tavrik/tavrik.h"  // declares detect_code

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrik {

// Whether p[0..end), the bytes of a line from its first 8-bit byte on, are well-formed
// UTF-8, its last character cut short by the line end aside; sets long_sequence where one
// has three or four bytes, and may leave it as it is otherwise.
bool scan_utf8(const std::uint8_t* p, const std::uint8_t* end, bool& long_sequence);

// Whether p[0..end), the bytes of a line from its first 8-bit byte on, open with a
// well-formed sequence of three or four bytes: a line not well-formed as UTF-8 is read as
// UTF-8 only then (and when most of it is UTF-8), so that the runs of the two-byte codes
// look no further into the lines that do not.
bool opens_with_long_utf8(const std::uint8_t* p, const std::uint8_t* end);

// A scan that gives scan_utf8's answers, faster (fast/utf8_line_scan.h).
using utf8_scan = bool (*)(const std::uint8_t* p, const std::uint8_t* end, bool& long_sequence);

// detect_code for a line whose first start bytes are known to be printable ASCII, TAB, SO
// or SI, which the scan would only step over; scan tells whether the rest may be UTF-8.
text_code detect_code_from(std::string_view line, std::size_t start, utf8_scan scan = scan_utf8);

// The detector's answer, and whether the line is ambiguous: well-formed UTF-8 with no
// sequence of three or four bytes that is also well-formed Shift JIS or EUC-JP, and that the
// detector reads in the two-byte code (or leaves undecided). Its neighbours may tell.
struct line_verdict {
    text_code code;
    bool ambiguous;
};
line_verdict judge_line(std::string_view line, std::size_t start = 0, utf8_scan scan = scan_utf8);

// Which code the lines of a stream are read in, each as its neighbours leave it: an
// ambiguous line is read as UTF-8 when the nearest line before it whose own bytes settled
// its code as UTF-8, Shift JIS or EUC-JP (not an ambiguous line) was UTF-8; every other
// line as the detector reads it.
struct line_context {
    bool after_utf8 = false;  // that nearest line was UTF-8

    // The code the line of this verdict is read in (the detector's, or UTF-8).
    text_code code_of(line_verdict verdict) const
    {
        return verdict.ambiguous && after_utf8 ? code_utf8 : verdict.code;
    }
    // The same, taking the line into the context.
    text_code read(line_verdict verdict)
    {
        const text_code code = code_of(verdict);
        if (!verdict.ambiguous && (code == code_utf8 || code == code_sjis || code == code_euc))
            after_utf8 = code == code_utf8;
        return code;
    }
};

// The detector's answer for a line whose bytes before p decide nothing, when the item at p
// decides it, p[0..n) being the bytes from there on; else code_undecided, also where the
// item may start a UTF-8 character, which only the whole line can tell.
text_code code_of_item(const std::uint8_t* p, std::size_t n);

}  // namespace tavrik
