// Option parsing, and the usage, help, version and unknown-option texts.
#include "front/options.h"

#include "front/line_io.h"

namespace tavrik {

namespace {

// The names --from takes: tavrik's own, then those users bring from other converters.
struct code_name {
    std::string_view name;
    text_code code;
};
// Matching folds only ASCII case, so "EUC-JP" finds "euc-jp", but punctuation counts: "shift-jis"
// finds nothing. No entry may be empty, because an empty name has to come out as code_undecided.
constexpr code_name code_names[] = {
    {"sjis", code_sjis},        {"euc", code_euc},     {"jis", code_jis},         {"utf8", code_utf8},
    {"shift_jis", code_sjis},   {"cp932", code_sjis},  {"windows-31j", code_sjis}, {"euc-jp", code_euc},
    {"iso-2022-jp", code_jis},  {"utf-8", code_utf8},
};

// Compares byte by byte, folding only A to Z, so the result does not depend on the locale and
// bytes of 0x80 and above must match exactly.
bool same_letters(std::string_view a, std::string_view b)
{
    // Equal lengths keep b[i] in range below, and stop "euc" from matching the front of "euc-jp".
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

text_code code_named(std::string_view name)
{
    for (const code_name& known : code_names) {
        if (same_letters(name, known.name))
            return known.code;
    }
    return code_undecided;
}

// Tests each argument as a file name first, then as a long option, and last as a group of letters.
// An early return keeps what was set so far, so callers must look at what before they use the
// other fields.
options parse_options(int argc, const char* const* argv)
{
    options opt;
    // Without arguments the usage is asked for, not a conversion with the defaults.
    if (argc < 2) {
        opt.what = options::action::usage;
        return opt;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The empty test comes first because arg[0] needs a byte to read. An empty argument is
        // therefore kept as a file name.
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
        // The size test guards the index after it: the option must end here or go on with '='.
        // "--in-placeX" fails both and falls through to the letters.
        if (arg.starts_with(in_place) && (arg.size() == in_place.size() || arg[in_place.size()] == '=')) {
            opt.in_place = true;
            // A bare --in-place and "--in-place=" both give an empty suffix, and either one clears
            // a suffix set earlier.
            opt.backup_suffix = arg.size() > in_place.size() ? arg.substr(in_place.size() + 1) : "";
            continue;
        }
        if (arg == "--bom") {
            opt.byte_order_mark = true;
            continue;
        }
        if (arg.starts_with(output)) {
            // Kept apart from the name, so that "--output=" with nothing after it still differs
            // from no --output at all.
            opt.named_output = true;
            opt.output_name = arg.substr(output.size());
            continue;
        }
        // How lines are read; a later --from overrides an earlier one. A name that is no
        // code stops the reading, as an unknown letter does.
        constexpr std::string_view from = "--from";
        if (arg.starts_with(from) && (arg.size() == from.size() || arg[from.size()] == '=')) {
            const std::string_view name = arg.size() > from.size() ? arg.substr(from.size() + 1) : "";
            opt.forced_code = code_named(name);
            // A bare --from and "--from=" end here too, with an empty name, which
            // unknown_code_message words differently from a wrong one.
            if (opt.forced_code == code_undecided) {
                opt.what = options::action::unknown_code;
                opt.unknown_code = name;
                return opt;
            }
            continue;
        }
        if (arg == "--context") {
            opt.by_context = true;
            continue;
        }
        // Has to come before the letter loop, which would stop at the second hyphen of these
        // options.
        if (parse_report_option(arg, opt))
            continue;
        // Letters can be grouped, and a later one overrides an earlier one: "-sjE" leaves JIS
        // output and EUC input. A long option that matched nothing above arrives here as well;
        // "--foo" is reported as the unknown letter '-'.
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

// Leaves opt untouched when it returns false, so the caller can go on to try arg as letters.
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

// help_text starts with this text, so a change here shows in both.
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
    // One line for each.
    line("  --in-place[=SUFFIX]  Convert files in place, keeping old ones as NAME+SUFFIX");
    line("  --output=FILE        Write to FILE instead of standard output");
    line("  --from=CODE          Read 8-bit and ESC lines as CODE: sjis, euc, jis, utf8");
    line("  --context            Read undecided lines as the last Shift JIS/EUC-JP line");
    line("  --bom                Start UTF-8 output with a byte order mark");
    line("  --report[=FILE]      Summary of each line's code and faults; FILE: rows");
    line("  --check              Convert, write nothing, summary; status 2 when unclean");
    line("  --replace            Write each broken byte as U+FFFD (UTF-8) or '?'");
    line("  --help               Show this usage");
    line("  --version            Show the version");
    return text;
}

std::string version_text()
{
    // The two literals are joined at compile time, so TAVRIK_VERSION must be defined as a string
    // literal.
    std::string text = "tavrik " TAVRIK_VERSION;
    text.append(line_end);
    return text;
}

std::string unknown_code_message(std::string_view name)
{
    std::string text = "tavrik: --from: ";
    text += name.empty() ? std::string("no code given") : "unknown code '" + std::string(name) + "'";
    // Repeats the names in code_names by hand; a name added there has to be added here too.
    text += "; choose sjis, euc, jis or utf8 (also shift_jis, cp932, windows-31j, euc-jp, iso-2022-jp, utf-8)";
    text.append(line_end);
    return text;
}

std::string unknown_option_message(char letter)
{
    std::string text = "Unknown option: ";
    // Adds a single byte: for a multi-byte character after the hyphen, only its first byte appears
    // in the message.
    text += letter;
    text.append(line_end);
    return text;
}

}  // namespace tavrik
