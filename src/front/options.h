// The command line: option letters, the file name, and the messages.
#pragma once

#include <string>
#include <string_view>

#include "core/code_char.h"

namespace tavrik {

struct options {
    enum class action { convert, usage, version, unknown_option };
    action what = action::convert;
    text_code output_code = code_sjis;
    text_code input_assumption = code_sjis;
    std::string file_name;
    char unknown_letter = 0;
};

// Reads the arguments after the program name from left to right; v, --help, --version and
// an unknown letter stop the reading on the spot.
options parse_options(int argc, const char* const* argv);

// The six lines of the usage text, each ended by a line end.
std::string usage_text(std::string_view program);

// "tavrik " and the version, with a line end.
std::string version_text();

// "Unknown option: " and the offending byte, with a line end.
std::string unknown_option_message(char letter);

// "tavrik: ", the file name, ": " and what stopped the run, with a line end.
std::string file_message(std::string_view file_name, std::string_view trouble);

}  // namespace tavrik
