// The report of a run (--report, --check): the code each line is read in and its faults,
// counted as the line loop takes the lines, then said in a few lines on standard error,
// and with --report=FILE a row for each line that is not plain ASCII.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_char.h"
#include "front/line_io.h"

namespace tavrik {

// The lines with one kind of fault: how many, how much in them, the first few.
struct fault_lines {
    static constexpr std::size_t shown = 10;
    std::size_t lines = 0;
    std::size_t total = 0;  // bytes or characters
    std::array<std::size_t, shown> first{};

    void add(std::size_t line, std::size_t count);
    // "17, 2040, 99123", and "and N more" after the first ten.
    std::string list() const;
};

class line_report {
public:
    // rows, when not null, takes the header row at once and a row for each line after.
    line_report(text_code output_code, text_code input_assumption, bool replacing, output_writer* rows);

    // Lines of plain ASCII, each ended by its 0x0A.
    void count_plain(std::string_view lines);
    // Whole lines as a run took them, each ended by 0x0A or CR LF.
    void count_lines(std::string_view lines);
    // One line, without its line end, as the line reader gave it.
    void count_line(std::string_view line);
    // The same for a line the line loop read as `reading` says (detected: its code before the
    // assumption), which its context may have read otherwise than the detector alone.
    void count_line(std::string_view line, text_code detected, text_code code);
    // The lines a run in `from` took, and their output: a two-byte or JIS run took only
    // lines of its code or of ASCII, and writes a fault only in the lines it noted in
    // rest_of_line_starts, or as U+FFFD in UTF-8 output; these are counted one by one.
    void count_run(text_code from, std::string_view lines, std::string_view output);
    std::vector<const std::uint8_t*>& rest_of_line_starts() { return rest_of_line_starts_; }
    // The lines that the search for UTF-8 lines that UTF-8 output leaves as they are took:
    // each is ASCII, or UTF-8 without a fault.
    void count_unchanged_utf8(std::string_view lines);
    // What the line reader dropped by the text-mode rules, once the input is over.
    void count_dropped(line_reader& lines);

    // The summary: lines of "tavrik: ...", each with a line end.
    std::string summary() const;
    // No line with broken bytes or characters with no code, and the input read to its end.
    bool clean() const;

private:
    // The classes of the summary's first line, in its order.
    enum line_class { ascii, sjis, euc, jis, utf8, undecided, not_text, classes };
    static line_class class_of(text_code detected);
    void count_line_numbered(std::string_view line, std::size_t number);
    void count_read_line(std::string_view line, std::size_t number, text_code detected, text_code code);
    void count_run_lines(text_code from, std::string_view lines, std::string_view output);
    void count_utf8_run(std::string_view lines);
    bool count_utf8_run_at_once(std::string_view lines, std::string_view output);
    void put_row(std::size_t line, text_code detected, text_code code, std::size_t broken, std::size_t no_code);

    text_code output_code_;
    text_code input_assumption_;
    bool replacing_;
    output_writer* rows_;
    std::size_t line_ = 0;  // lines counted so far
    std::array<std::size_t, classes> counts_{};
    fault_lines broken_;
    fault_lines no_code_;
    std::size_t lone_crs_ = 0;
    bool ended_at_mark_ = false;
    std::size_t mark_line_ = 0;
    std::size_t after_mark_ = 0;
    std::vector<const std::uint8_t*> rest_of_line_starts_;
    std::vector<std::size_t> lines_again_;  // of a run: those to count one by one
};

}  // namespace tavrik
