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

// A scan that gives scan_utf8's answers, faster (fast/utf8_line_scan.h).
using utf8_scan = bool (*)(const std::uint8_t* p, const std::uint8_t* end, bool& long_sequence);

// detect_code for a line whose first start bytes are known to be printable ASCII, TAB, SO
// or SI, which the scan would only step over; scan tells whether the rest may be UTF-8.
text_code detect_code_from(std::string_view line, std::size_t start, utf8_scan scan = scan_utf8);

// The detector's answer for a line whose bytes before p decide nothing, when the item at p
// decides it, p[0..n) being the bytes from there on; else code_undecided, also where the
// item may start a UTF-8 character, which only the whole line can tell.
text_code code_of_item(const std::uint8_t* p, std::size_t n);

}  // namespace tavrik
