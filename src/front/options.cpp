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
        if (arg.starts_with(output)) {
            opt.named_output = true;
            opt.output_name = arg.substr(output.size());
            continue;
        }
        if (parse_report_option(arg, opt))
            continue;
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

bool parse_report_option(std::string_view arg, options& opt)
{
    constexpr std::string_view report = "--report";
    if (arg.starts_with(report) && (arg.size() == report.size() || arg[report.size()] == '=')) {
        opt.report = true;  // a later one overrides an earlier one, FILE or none
        opt.report_name = arg.size() > report.size() ? arg.substr(report.size() + 1) : "";
        return true;
    }
    if (arg == "--check") {
        opt.check = true;
        return true;
    }
    if (arg == "--replace") {
        opt.replace = true;
        return true;
    }
    return false;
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
    line("  --report[=FILE]      After converting, say on standard error how many lines");
    line("                       were read in each code and which had broken bytes or");
    line("                       characters with no code; with FILE, a row for each line");
    line("                       that is not plain ASCII");
    line("  --check              Convert, write nothing, give the summary; status 2 when");
    line("                       a line had broken bytes or characters with no code, or");
    line("                       the input ended at a 0x1A");
    line("  --replace            Write each broken byte as U+FFFD (UTF-8) or '?'");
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
