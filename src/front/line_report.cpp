// Counting the lines of a run for its report, and the words of the report.
#include "front/line_report.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/byte_words.h"
#include "core/named_bytes.h"
#include "front/convert_line.h"
#include "fast/kernels.h"
#include "fast/line_faults_table.h"
#include "fast/question_marks.h"

namespace tavrik {

namespace {

// The name of a code, as the report writes it.
std::string_view code_name(text_code code)
{
    switch (code) {
    case code_ascii: return "ASCII";
    case code_jis: return "JIS";
    case code_sjis: return "Shift JIS";
    case code_euc: return "EUC-JP";
    case code_utf8: return "UTF-8";
    case code_undecided: return "undecided";
    default: return "not text";
    }
}

// U+FFFD, as the UTF-8 output of a character with no code.
constexpr std::string_view no_character = "\xEF\xBF\xBD";

// "1 line", "2 lines".
std::string counted(std::size_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

void fault_lines::add(std::size_t line, std::size_t count)
{
    if (lines < shown)
        first[lines] = line;
    ++lines;
    total += count;
}

std::string fault_lines::list() const
{
    std::string text;
    for (std::size_t i = 0; i < std::min(lines, shown); ++i)
        text.append(i == 0 ? "" : ", ").append(std::to_string(first[i]));
    if (lines > shown)
        text.append(" and ").append(std::to_string(lines - shown)).append(" more");
    return text;
}

line_report::line_report(text_code output_code, text_code input_assumption, bool replacing, output_writer* rows)
    : output_code_(output_code), input_assumption_(input_assumption), replacing_(replacing), rows_(rows)
{
    if (rows_ != nullptr)
        rows_->write(std::string("line\tcode\tbroken bytes\tcharacters with no code").append(line_end));
}

// The detector's answer of each class, in the order of line_report::line_class.
constexpr text_code class_codes[] = {code_ascii, code_sjis, code_euc, code_jis, code_utf8, code_undecided, code_not_text};

line_report::line_class line_report::class_of(text_code detected)
{
    const auto* const found = std::find(std::begin(class_codes), std::end(class_codes), detected);
    return found == std::end(class_codes) ? not_text : static_cast<line_class>(found - std::begin(class_codes));
}

void line_report::count_plain(std::string_view lines)
{
    const auto count_byte = active_kernels().count_byte;
    const std::size_t n = count_byte != nullptr
                              ? count_byte(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size(), '\n')
                              : static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    counts_[ascii] += n;
    line_ += n;
}

void line_report::count_lines(std::string_view lines)
{
    while (!lines.empty()) {
        const std::size_t lf = lines.find('\n');
        std::string_view line = lines.substr(0, lf);
        if (!line.empty() && line.back() == '\r')  // a run takes a CR LF as the line reader does
            line.remove_suffix(1);
        count_line(line);
        lines.remove_prefix(lf == std::string_view::npos ? lines.size() : lf + 1);
    }
}

namespace {

// Whether the line holds a byte from 0x80 up.
bool has_8_bit_byte(std::string_view line)
{
    return tavrik::has_8_bit_byte(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

// Whether a run in `from` reads the line in its code rather than as ASCII: with an ESC in a
// run of JIS lines, a byte from 0x80 up in the others.
bool of_run_code(text_code from, std::string_view line)
{
    return from == code_jis ? line.find('\x1B') != std::string_view::npos : has_8_bit_byte(line);
}

// The line with the given index among the whole lines, from a cursor at the start of the
// line numbered at; moves the cursor on to it.
std::string_view line_at(std::string_view& rest, std::size_t& at, std::size_t index)
{
    for (; at < index; ++at)
        rest.remove_prefix(rest.find('\n') + 1);
    std::string_view line = rest.substr(0, rest.find('\n'));
    if (!line.empty() && line.back() == '\r')  // a run takes a CR LF as the line reader does
        line.remove_suffix(1);
    return line;
}

// The number of 0x0A in bytes[from, to).
std::size_t line_ends_in(std::string_view bytes, std::size_t from, std::size_t to)
{
    return static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}

// Whether the line holds a control byte that may make it no text: any below 0x20 but TAB,
// SO and SI, ESC among them.
bool may_be_no_text(std::string_view line)
{
    const auto is_no_text_control = [](char c) {
        const auto b = static_cast<std::uint8_t>(c);
        return b < 0x20 && !is_text_control(b);
    };
    // Words with no byte below 0x20 are passed over.
    std::size_t i = 0;
    for (; line.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, 8);
        const std::uint64_t below_20 = (word - every_byte(0x20)) & ~word & every_byte(0x80);
        if (below_20 != 0 && std::any_of(line.begin() + static_cast<std::ptrdiff_t>(i),
                                         line.begin() + static_cast<std::ptrdiff_t>(i + 8), is_no_text_control))
            return true;
    }
    return std::any_of(line.begin() + static_cast<std::ptrdiff_t>(i), line.end(), is_no_text_control);
}

}  // namespace

void line_report::count_run(text_code from, std::string_view lines, std::string_view output)
{
    if (from == code_utf8 && rows_ == nullptr && count_utf8_run_at_once(lines, output))
        return;
    const auto count_marked = active_kernels().count_marked_lines[from == code_jis ? 1 : 0];
    if (from == code_utf8 || rows_ != nullptr || count_marked == nullptr) {
        count_run_lines(from, lines, output);
        return;
    }
    // The lines of the run's code and of ASCII in one go; then, one by one, those that may
    // hold faults: those noted, and those with U+FFFD in UTF-8 output.
    const marked_lines counted = count_marked(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size());
    counts_[class_of(from)] += counted.marked;
    counts_[ascii] += counted.lines - counted.marked;
    const std::size_t first = line_;
    line_ += counted.lines;
    std::vector<std::size_t>& again = lines_again_;
    again.clear();
    std::size_t index = 0;
    std::size_t seen = 0;
    for (const std::uint8_t* start : rest_of_line_starts_) {
        const auto to = static_cast<std::size_t>(reinterpret_cast<const char*>(start) - lines.data());
        index += line_ends_in(lines, seen, to);
        seen = to;
        again.push_back(index);
    }
    rest_of_line_starts_.clear();
    if (output_code_ == code_utf8) {
        index = 0;
        seen = 0;
        for (std::size_t at = output.find(no_character); at != std::string_view::npos; at = output.find(no_character, at + 1)) {
            index += line_ends_in(output, seen, at);
            seen = at;
            again.push_back(index);
        }
        std::sort(again.begin(), again.end());
        again.erase(std::unique(again.begin(), again.end()), again.end());
    }
    std::string_view rest = lines;
    std::size_t at = 0;
    for (const std::size_t line_index : again) {
        const std::string_view line = line_at(rest, at, line_index);
        --counts_[class_of(of_run_code(from, line) ? from : code_ascii)];
        count_line_numbered(line, first + line_index + 1);
    }
}

// Lines of a UTF-8 run with no byte that breaks UTF-8 (the detector lets a UTF-8 line hold
// a few) hold no broken byte. A character with no code in the output is written as '?'
// (but the user-defined ones in EUC-JP and JIS, which make the glance unsure), and nothing
// else writes a '?' that was not one: with as many '?' out as in, no line has a fault.
// UTF-8 output has a code for every character of a UTF-8 line. A run with a control, or
// with a fault, is counted line by line.
bool line_report::count_utf8_run_at_once(std::string_view lines, std::string_view output)
{
    const utf8_glance glance = glance_at_utf8_run(lines, output_code_);
    if (glance.unsure || (output_code_ != code_utf8 && glance.questions != ascii_questions(output, output_code_)))
        return false;
    counts_[utf8] += glance.lines.marked;
    counts_[ascii] += glance.lines.lines - glance.lines.marked;
    line_ += glance.lines.lines;
    return true;
}

void line_report::count_unchanged_utf8(std::string_view lines)
{
    const auto count_marked = active_kernels().count_marked_lines[0];
    if (rows_ != nullptr || count_marked == nullptr) {
        count_lines(lines);
        return;
    }
    const marked_lines counted = count_marked(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size());
    counts_[utf8] += counted.marked;
    counts_[ascii] += counted.lines - counted.marked;
    line_ += counted.lines;
}

void line_report::count_utf8_run(std::string_view lines)
{
    while (!lines.empty()) {
        const std::size_t lf = lines.find('\n');
        std::string_view line = lines.substr(0, lf);
        lines.remove_prefix(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (may_be_no_text(line)) {
            // The detector tells; an ambiguous line the run took, it took as UTF-8, as the
            // line context read it.
            const line_verdict verdict = judge_line_code(line, 0);
            const text_code detected = verdict.ambiguous ? code_utf8 : verdict.code;
            count_line(line, detected, detected == code_undecided ? input_assumption_ : detected);
            continue;
        }
        // Else the run took it as UTF-8 when it has a byte from 0x80 up, as ASCII when not.
        ++line_;
        const text_code code = has_8_bit_byte(line) ? code_utf8 : code_ascii;
        ++counts_[class_of(code)];
        if (code == code_ascii)
            continue;
        const line_faults faults = count_line_faults(line, code, output_code_);
        if (faults.broken != 0)
            broken_.add(line_, faults.broken);
        if (faults.no_code != 0)
            no_code_.add(line_, faults.no_code);
        if (rows_ != nullptr)
            put_row(line_, code, code, faults.broken, faults.no_code);
    }
}

void line_report::count_run_lines(text_code from, std::string_view lines, std::string_view output)
{
    if (from == code_utf8) {  // a UTF-8 run takes lines of UTF-8, of ASCII and no text
        count_utf8_run(lines);
        return;
    }
    std::size_t note = 0;
    while (!lines.empty()) {
        const std::size_t lf = lines.find('\n');
        const std::size_t out_lf = output.find('\n');
        std::string_view line = lines.substr(0, lf);
        const std::string_view written = output.substr(0, out_lf);
        lines.remove_prefix(lf + 1);
        output.remove_prefix(out_lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool noted = note < rest_of_line_starts_.size() &&
                           rest_of_line_starts_[note] == reinterpret_cast<const std::uint8_t*>(line.data());
        note += noted ? 1 : 0;
        if (noted || (output_code_ == code_utf8 && written.find(no_character) != std::string_view::npos)) {
            count_line(line);
            continue;
        }
        ++line_;
        const bool of_its_code = of_run_code(from, line);
        ++counts_[class_of(of_its_code ? from : code_ascii)];
        if (of_its_code && rows_ != nullptr)
            put_row(line_, from, from, 0, 0);
    }
    rest_of_line_starts_.clear();
}

void line_report::count_line(std::string_view line)
{
    ++line_;
    count_line_numbered(line, line_);
}

void line_report::count_line(std::string_view line, text_code detected, text_code code)
{
    ++line_;
    count_read_line(line, line_, detected, code);
}

void line_report::count_line_numbered(std::string_view line, std::size_t number)
{
    const line_reading reading = line_reading_of(line, input_assumption_);
    count_read_line(line, number, reading.detected, reading.code);
}

void line_report::count_read_line(std::string_view line, std::size_t number, text_code detected, text_code code)
{
    const line_reading reading{detected, code};
    ++counts_[class_of(reading.detected)];
    if (reading.code == code_ascii)
        return;
    const line_faults faults = count_line_faults(line, reading.code, output_code_);
    if (faults.broken != 0)
        broken_.add(number, faults.broken);
    if (faults.no_code != 0)
        no_code_.add(number, faults.no_code);
    if (rows_ != nullptr)
        put_row(number, reading.detected, reading.code, faults.broken, faults.no_code);
}

void line_report::put_row(std::size_t line, text_code detected, text_code code, std::size_t broken, std::size_t no_code)
{
    std::string row = std::to_string(line);
    row.append("\t").append(code_name(detected));
    if (detected == code_undecided)
        row.append(" (").append(code_name(code)).append(")");
    row.append("\t").append(std::to_string(broken)).append("\t").append(std::to_string(no_code)).append(line_end);
    rows_->write(row);
}

void line_report::count_dropped(line_reader& lines)
{
    lone_crs_ = lines.lone_crs();
    ended_at_mark_ = lines.ended_at_mark();
    if (ended_at_mark_) {
        // A 0x1A at the start of a line leaves that line out; else it ends the last line.
        mark_line_ = lines.mark_in_empty_line() ? line_ + 1 : line_;
        after_mark_ = lines.bytes_after_mark();
    }
}

std::string line_report::summary() const
{
    std::string text;
    const auto say = [&text](const std::string& words) { text.append("tavrik: ").append(words).append(line_end); };
    std::string first = counted(line_, "line", "lines");
    std::string_view between = ": ";
    for (int c = ascii; c < classes; ++c) {
        if (counts_[c] == 0)
            continue;
        first.append(between).append(std::to_string(counts_[c])).append(" ");
        first.append(code_name(class_codes[c]));
        if (c == undecided)
            first.append(" (read as ").append(code_name(input_assumption_)).append(")");
        between = ", ";
    }
    say(first);
    if (broken_.lines != 0)
        say(counted(broken_.total, "broken byte", "broken bytes") + (replacing_ ? " replaced" : " passed through") +
            " in " + counted(broken_.lines, "line: ", "lines: ") + broken_.list());
    if (no_code_.lines != 0)
        say(counted(no_code_.total, "character", "characters") + " with no code in " +
            std::string(code_name(output_code_)) + ", in " + counted(no_code_.lines, "line: ", "lines: ") +
            no_code_.list());
    if (ended_at_mark_)
        say("the input ended at a 0x1A byte in line " + std::to_string(mark_line_) + ", with " +
            counted(after_mark_, "byte", "bytes") + " after it not read");
    if (lone_crs_ != 0)
        say(counted(lone_crs_, "0x0D byte", "0x0D bytes") + " that stood before no 0x0A dropped");
    return text;
}

bool line_report::clean() const
{
    return broken_.lines == 0 && no_code_.lines == 0 && !ended_at_mark_;
}

}  // namespace tavrik
