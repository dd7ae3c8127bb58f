// Converts one line: detect its encoding, then copy it or read and write it again.
#pragma once

#include <string>
#include <string_view>

#include "read/code_char.h"
#include "tavrik/tavrik.h"  // declares convert_line

namespace tavrik {

// convert_line appended to result: the line loop reuses one string and allocates nothing.
void convert_line_into(std::string& result, std::string_view line, text_code output_code,
                       text_code input_assumption);

}  // namespace tavrik
