// Fuzz target: a whole file through the line reader, convert_line and the output writer,
// and through the tool's line loop.
// The file is a regular one, which is mapped a page at a time, or a pipe, read in blocks
// small enough that lines, CRs and 0x1A fall across block edges.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fast/kernels.h"
#include "front/convert_line.h"
#include "front/convert_stream.h"
#include "front/line_io.h"
#include "file_model.h"
#include "line_model.h"
#include "reference/plain_writers.h"

namespace {

using namespace tavrik;
using tavrik::fuzz::contents;
using tavrik::fuzz::file_holding;
using tavrik::fuzz::pipe_holding;
using tavrik::fuzz::require;
using tavrik::fuzz::text_mode_lines;

constexpr text_code encodings[] = {code_jis, code_sjis, code_euc};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Two setting bytes: the pair of codes, file or pipe, the vector level (at most the
    // machine's), the way lines are read; the read block size and the output capacity.
    constexpr text_code outputs[] = {code_jis, code_sjis, code_euc, code_utf8};
    const unsigned setting = data[0];
    const unsigned sizes = data[1];
    const text_code output = outputs[data[0] % 4];
    const text_code assumption = encodings[data[0] / 4 % 3];
    const bool through_pipe = data[0] / 12 % 2 == 1;
    const auto level = std::min(static_cast<vector_level>(data[0] / 24 % 3), machine_vector_level());
    use_vector_level(level);
    const std::size_t block_size = 1 + data[1] % 32;
    const std::size_t capacity = 1 + data[1] / 32 * 9;
    data += 2;
    size -= 2;

    const auto open_input = [&] {
        const int file = through_pipe ? pipe_holding(data, size) : -1;
        return file < 0 ? file_holding(data, size) : file;
    };
    const int input = open_input();
    const int output_file = memfd_create("tavrik-fuzz-out", 0);
    require(output_file >= 0, "memfd_create");
    std::size_t lines_read = 0;
    {
        output_writer out(output_file, capacity);
        line_reader lines(input, out, block_size);
        std::string line;
        while (lines.read_line(line)) {
            ++lines_read;
            out.write(convert_line(line, output, assumption));
            out.write(line_end);
        }
        out.flush();
        require(!out.failed() && !lines.failed(), "no I/O failure on a memfd or a pipe");
    }
    const std::string written = contents(output_file);
    close(input);
    close(output_file);

    const std::vector<std::string> expected_lines = text_mode_lines(data, size);
    require(lines_read == expected_lines.size(), "one line read per text-mode input line");
    std::size_t line_ends = 0;
    for (const char c : written)
        line_ends += c == '\n';
    require(line_ends == expected_lines.size(), "one output line per input line");

    std::string expected;
    for (const std::string& line : expected_lines)
        expected.append(plain_convert_line(line, output, assumption)).append(line_end);
    require(written == expected, "the output is the converted lines, each with its line end");

    // The line loop of the tool, with its runs of lines converted in one go, writes the same
    // but for the lines that their context reads as UTF-8.
    std::string expected_stream;
    line_context context;
    for (const std::string& line : expected_lines)
        expected_stream.append(plain_convert_next_line(context, line, output, assumption)).append(line_end);
    // What the line loop writes of the input, its lines read as `reading` reads them.
    const auto stream_of = [&](const stream_reading& reading) {
        const int stream_input = open_input();
        const int stream_output = memfd_create("tavrik-fuzz-stream", 0);
        require(stream_output >= 0, "memfd_create");
        {
            output_writer out(stream_output, capacity);
            line_reader lines(stream_input, out, block_size);
            convert_stream(lines, out, output, reading);
            out.flush();
            require(!out.failed() && !lines.failed(), "no I/O failure on a memfd or a pipe");
        }
        std::string written = contents(stream_output);
        close(stream_input);
        close(stream_output);
        return written;
    };
    require(stream_of(stream_reading{assumption}) == expected_stream,
            "the line loop writes the converted lines in their context");

    // The highest setting values read the lines by their context (--context) or in one code
    // (--from): the line loop as the reading reads line by line.
    const unsigned mode = setting / 72;
    if (mode >= 2) {
        constexpr text_code forced_codes[] = {code_jis, code_sjis, code_euc, code_utf8};
        const stream_reading reading = mode == 2 ? stream_reading{assumption, code_undecided, true}
                                                 : stream_reading{assumption, forced_codes[sizes % 4]};
        stream_reading by_line = reading;
        std::string expected_reading;
        for (const std::string& line : expected_lines) {
            const text_code code = by_line.code_of(line);
            expected_reading.append(code == code_ascii || code == code_not_text ? line
                                                                                : plain_write_line(line, code, output));
            expected_reading.append(line_end);
        }
        require(stream_of(reading) == expected_reading, "the line loop reads the lines as --from or --context says");
    }
    return 0;
}
