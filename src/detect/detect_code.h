// Decides the encoding of one line from its first deciding item.
#pragma once

#include "core/code_char.h"
#include "tavrik/tavrik.h"  // declares detect_code

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrik {

// detect_code for a line whose first start bytes are known to be printable ASCII, TAB, SO
// or SI, which the scan would only step over.
text_code detect_code_from(std::string_view line, std::size_t start);

// The detector's answer for a line whose bytes before p decide nothing, when the item at p
// decides it, p[0..n) being the bytes from there on; else code_undecided, also where the
// item may start a UTF-8 character, which only the whole line can tell.
text_code code_of_item(const std::uint8_t* p, std::size_t n);

}  // namespace tavrik
