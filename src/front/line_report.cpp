// Counting the lines of a run for its report, and the words of the report.
#include "front/line_report.h"

#include <algorithm>
#include <iterator>

#include "front/convert_line.h"
#include "fast/line_faults_table.h"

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
    const auto n = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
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

void line_report::count_line(std::string_view line)
{
    ++line_;
    const line_reading reading = line_reading_of(line, input_assumption_);
    ++counts_[class_of(reading.detected)];
    if (reading.code == code_ascii)
        return;
    const line_faults faults = count_line_faults(line, reading.code, output_code_);
    if (faults.broken != 0)
        broken_.add(line_, faults.broken);
    if (faults.no_code != 0)
        no_code_.add(line_, faults.no_code);
    if (rows_ != nullptr)
        put_row(line_, reading.detected, reading.code, faults.broken, faults.no_code);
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
