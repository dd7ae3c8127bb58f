// Converts one line: detect its encoding, then copy it or read and write it again.
#pragma once

#include <string>
#include <string_view>

#include "read/code_char.h"

namespace tavrik {

// The converted line, without a line end. input_assumption replaces an undecided answer.
std::string convert_line(std::string_view line, text_code output_code, text_code input_assumption);

}  // namespace tavrik
