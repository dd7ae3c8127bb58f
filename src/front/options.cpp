// Option parsing, and the usage, help, version and unknown-option texts.
#include "front/options.h"

#include "front/line_io.h"

namespace tavrik {

options parse_options(int argc, const char* const* argv)
{
    options opt;
    if (argc < 2) {
        opt.what = options::action::usage;
        return opt;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            opt.file_names.emplace_back(arg);  // the last file name wins
            continue;
        }
        // The two long options every user tries first; like v, they stop the reading.
        if (arg == "--help") {
            opt.what = options::action::help;
            return opt;
        }
        if (arg == "--version") {
            opt.what = options::action::version;
            return opt;
        }
        // Where the output goes; as with letters, a later one overrides an earlier one.
        constexpr std::string_view in_place = "--in-place", output = "--output=";
        if (arg.starts_with(in_place) && (arg.size() == in_place.size() || arg[in_place.size()] == '=')) {
            opt.in_place = true;
            opt.backup_suffix = arg.size() > in_place.size() ? arg.substr(in_place.size() + 1) : "";
            continue;
        }
        if (arg == "--bom") {
            opt.byte_order_mark = true;
            continue;
        }
        if (arg.starts_with(output)) {
            opt.named_output = true;
            opt.output_name = arg.substr(output.size());
            continue;
        }
        for (const char letter : arg.substr(1)) {  // a hyphen alone holds no letters
            switch (letter) {
            case 'j': opt.output_code = code_jis; break;
            case 's': opt.output_code = code_sjis; break;
            case 'e': opt.output_code = code_euc; break;
            case 'u': opt.output_code = code_utf8; break;
            case 'J': opt.input_assumption = code_jis; break;
            case 'S': opt.input_assumption = code_sjis; break;
            case 'E': opt.input_assumption = code_euc; break;
            case 'v':  // usage; nothing after it is looked at
                opt.what = options::action::usage;
                return opt;
            default:
                opt.what = options::action::unknown_option;
                opt.unknown_letter = letter;
                return opt;
            }
        }
    }
    return opt;
}

std::string usage_text(std::string_view program)
{
    std::string text;
    const auto line = [&](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
        text.append(a).append(b).append(c).append(line_end);
    };
    line("USAGE:  ", program, " -[flags] filename");
    line("Flags:");
    line("  j,s,e   Output code is JIS 7 bit, Shift JIS (DEFAULT), AT&T JIS (EUC)");
    line("  u       Output code is UTF-8");
    line("  J,S,E   Input assumption is JIS 7 bit, Shift JIS, AT&T JIS (EUC)");
    line("  v       Show this usage");
    return text;
}

std::string help_text(std::string_view program)
{
    std::string text = usage_text(program);
    const auto line = [&](std::string_view words) { text.append(words).append(line_end); };
    line("Long options:");
    line("  --in-place[=SUFFIX]  Convert each file named into itself; with SUFFIX, keep");
    line("                       the old one as the file's name followed by SUFFIX");
    line("  --output=FILE        Write to FILE instead of standard output");
    line("  --bom                Start UTF-8 output with a byte order mark");
    line("  --help               Show this usage");
    line("  --version            Show the version");
    return text;
}

std::string version_text()
{
    std::string text = "tavrik " TAVRIK_VERSION;
    text.append(line_end);
    return text;
}

std::string unknown_option_message(char letter)
{
    std::string text = "Unknown option: ";
    text += letter;
    text.append(line_end);
    return text;
}

}  // namespace tavrik
