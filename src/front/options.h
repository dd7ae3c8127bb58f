// The command line: option letters, long options, the file names, and the texts that
// the command line itself writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/code_char.h"

namespace tavrik {

struct options {
    enum class action { convert, usage, help, version, unknown_option, unknown_code };
    action what = action::convert;
    text_code output_code = code_sjis;
    text_code input_assumption = code_sjis;
    std::vector<std::string> file_names;  // in order: --in-place converts them all
    // The last file name, the one converted without --in-place; empty when none is given.
    std::string file_name() const { return file_names.empty() ? std::string() : file_names.back(); }
    char unknown_letter = 0;
    bool in_place = false;       // --in-place[=SUFFIX]
    std::string backup_suffix;   // SUFFIX: the old file is kept under its name followed by it
    bool named_output = false;   // --output=FILE
    std::string output_name;
    text_code forced_code = code_undecided;  // --from=CODE: every line with 8-bit bytes or ESC in it
    std::string unknown_code;                // a CODE that names none
    bool by_context = false;                 // --context: undecided lines as the last settled one
    bool byte_order_mark = false;  // --bom: UTF-8 output starts with EF BB BF
    bool report = false;         // --report[=FILE]: the summary on standard error
    std::string report_name;     // FILE: a row for each line that is not plain ASCII
    bool check = false;          // --check: the summary, no output, a status of its own
    bool replace = false;        // --replace: a replacement character for each broken byte
};

// The code a --from name stands for, in any case; code_undecided for none.
text_code code_named(std::string_view name);

// Whether arg is one of the long options of the report (--report[=FILE], --check,
// --replace); sets it in opt if so.
bool parse_report_option(std::string_view arg, options& opt);

// Reads the arguments after the program name from left to right; v, --help, --version and
// an unknown letter stop the reading on the spot.
options parse_options(int argc, const char* const* argv);

// The six lines of the usage text, each ended by a line end.
std::string usage_text(std::string_view program);

// The usage text followed by the long options, for --help.
std::string help_text(std::string_view program);

// "tavrik " and the version, with a line end.
std::string version_text();

// "Unknown option: " and the offending byte, with a line end.
std::string unknown_option_message(char letter);

// The line that names the codes --from takes, for a name that is none of them.
std::string unknown_code_message(std::string_view name);

}  // namespace tavrik
