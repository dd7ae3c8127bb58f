// Fuzz target: the report of a whole file (--report=FILE rows, the summary, --check's
// answer) and the output with and without --replace, through the tool's line loop at a
// vector level, held to the reference loop's counts and output line by line; and the
// summary without rows, which counts the lines of runs a run at a time, held to the one
// with them.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fast/kernels.h"
#include "file_model.h"
#include "front/convert_stream.h"
#include "front/line_io.h"
#include "front/line_report.h"
#include "reference/plain_writers.h"
#include "write/replacement.h"

namespace {

using namespace tavrik;
using tavrik::fuzz::contents;
using tavrik::fuzz::file_holding;
using tavrik::fuzz::pipe_holding;
using tavrik::fuzz::require;
using tavrik::fuzz::text_mode_lines;

// The code column of a row, stated on its own.
std::string code_column(text_code detected, text_code assumption)
{
    const auto name = [](text_code code) -> std::string {
        switch (code) {
        case code_jis: return "JIS";
        case code_sjis: return "Shift JIS";
        case code_euc: return "EUC-JP";
        case code_utf8: return "UTF-8";
        default: return "not text";
        }
    };
    return detected == code_undecided ? "undecided (" + name(assumption) + ")" : name(detected);
}

struct expected_run {
    std::string output;
    std::string rows = "line\tcode\tbroken bytes\tcharacters with no code" + std::string(line_end);
    bool faults = false;
};

// What the reference loop makes of the lines.
expected_run by_reference(const std::vector<std::string>& lines, text_code output, text_code assumption, bool replace)
{
    expected_run run;
    line_context context;  // each line read as the lines before leave it
    for (std::size_t i = 0; i < lines.size(); ++i) {
        plain_faults faults;
        const text_code detected = context.read(judge_line(lines[i]));
        run.output.append(plain_convert_detected(lines[i], detected, output, assumption, replace, faults)).append(line_end);
        run.faults = run.faults || faults.broken != 0 || faults.no_code != 0;
        if (detected == code_ascii) {
            require(faults.broken == 0 && faults.no_code == 0, "an ASCII line has no faults");
            continue;
        }
        run.rows.append(std::to_string(i + 1) + "\t" + code_column(detected, assumption) + "\t" +
                        std::to_string(faults.broken) + "\t" + std::to_string(faults.no_code))
            .append(line_end);
    }
    return run;
}

// The 0x0D bytes before the first 0x1A that stand before no 0x0A.
std::size_t lone_crs(const std::uint8_t* data, std::size_t size)
{
    const std::size_t end = static_cast<std::size_t>(std::find(data, data + size, 0x1A) - data);
    std::size_t n = 0;
    for (std::size_t i = 0; i < end; ++i)
        n += data[i] == 0x0D && (i + 1 == end || data[i + 1] != 0x0A);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Two setting bytes: the pair of codes, file or pipe, the vector level (at most the
    // machine's), --replace, the read block size and the output capacity.
    constexpr text_code outputs[] = {code_jis, code_sjis, code_euc, code_utf8};
    constexpr text_code encodings[] = {code_jis, code_sjis, code_euc};
    const text_code output = outputs[data[0] % 4];
    const text_code assumption = encodings[data[0] / 4 % 3];
    const bool through_pipe = data[0] / 12 % 2 == 1;
    const auto level = std::min(static_cast<vector_level>(data[0] / 24 % 3), machine_vector_level());
    const bool replace = data[0] / 72 % 2 == 1;
    use_vector_level(level);
    const std::size_t block_size = 1 + data[1] % 32;
    const std::size_t capacity = 1 + data[1] / 32 * 9;
    data += 2;
    size -= 2;

    const int input = through_pipe ? pipe_holding(data, size) : -1;
    const int file = input < 0 ? file_holding(data, size) : input;
    const int output_file = memfd_create("tavrik-fuzz-out", 0);
    const int rows_file = memfd_create("tavrik-fuzz-rows", 0);
    require(output_file >= 0 && rows_file >= 0, "memfd_create");
    replace_broken_bytes = replace;
    std::string summary;
    bool clean = false;
    {
        output_writer out(output_file, capacity);
        output_writer rows(rows_file);
        line_reader lines(file, out, block_size);
        line_report report(output, assumption, replace, &rows);
        convert_stream(lines, out, output, stream_reading{assumption}, &report);
        out.flush();
        rows.flush();
        require(!out.failed() && !lines.failed(), "no I/O failure on a memfd or a pipe");
        report.count_dropped(lines);
        summary = report.summary();
        clean = report.clean();
    }
    // Without rows, the lines of runs are counted a run at a time: the summary is the same.
    const int again_input = through_pipe ? pipe_holding(data, size) : -1;
    const int again = again_input < 0 ? file_holding(data, size) : again_input;
    const int again_output = memfd_create("tavrik-fuzz-again", 0);
    require(again_output >= 0, "memfd_create");
    {
        output_writer out(again_output, capacity);
        line_reader lines(again, out, block_size);
        line_report report(output, assumption, replace, nullptr);
        convert_stream(lines, out, output, stream_reading{assumption}, &report);
        out.flush();
        report.count_dropped(lines);
        require(report.summary() == summary, "the summary without rows is the one with them");
    }
    close(again);
    close(again_output);
    replace_broken_bytes = false;
    const std::vector<std::string> lines = text_mode_lines(data, size);
    const expected_run expected = by_reference(lines, output, assumption, replace);
    require(contents(output_file) == expected.output, "the output is the reference's, replaced or not");
    require(contents(rows_file) == expected.rows, "a row per line that is not ASCII, as the reference counts");
    const std::size_t mark = static_cast<std::size_t>(std::find(data, data + size, 0x1A) - data);
    require(clean == (!expected.faults && mark == size), "clean: no faults, and the input read to its end");
    const std::string first = "tavrik: " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines");
    require(summary.starts_with(first), "the summary counts every line");
    const std::size_t crs = lone_crs(data, size);
    if (crs != 0) {
        const std::string said = std::to_string(crs) + (crs == 1 ? " 0x0D byte" : " 0x0D bytes");
        require(summary.find("tavrik: " + said + " that stood before no 0x0A dropped") != std::string::npos,
                "the summary counts the lone 0x0D bytes");
    } else {
        require(summary.find("0x0D") == std::string::npos, "no lone 0x0D: not said");
    }
    if (mark < size) {
        const std::size_t after = size - mark - 1;
        require(summary.find("with " + std::to_string(after) + (after == 1 ? " byte" : " bytes") + " after it not read") !=
                    std::string::npos,
                "the summary counts the bytes after the 0x1A");
    }
    close(file);
    close(output_file);
    close(rows_file);
    return 0;
}
