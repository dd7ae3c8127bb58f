// The line loop: most lines go from the input block to the output buffer with no copy
// in between, and runs of plain ASCII lines go out as they came in.
#include "front/convert_stream.h"

#include <cstring>

#include "front/convert_line.h"
#include "write/line_runs.h"
#include "write/writers.h"

namespace tavrik {

namespace {

std::uint8_t* put_line_end(std::uint8_t* at)
{
    std::memcpy(at, line_end.data(), line_end.size());
    return at + line_end.size();
}

// Converts whole lines from the reader's block in one run while they are in `from`, as far
// as that goes, and returns whether it converted any.
bool convert_run(line_reader& lines, output_writer& out, text_code from, text_code output_code,
                 text_code input_assumption)
{
    // A run is tried at most this far ahead, so that its output fits the output buffer.
    constexpr std::size_t run_reach = 64 * 1024;
    std::string_view ahead = lines.block_ahead();
    if (ahead.size() > run_reach)
        ahead = ahead.substr(0, run_reach);
    const auto* in = reinterpret_cast<const std::uint8_t*>(ahead.data());
    const std::size_t n = ahead.size();
    std::uint8_t* at = out.reserve(2 * n + 32);
    const bool settle = from != input_assumption;
    run_extent done;
    if (from == code_jis)
        done = output_code == code_euc ? convert_jis_line_run<code_euc>(in, n, at)
                                       : convert_jis_line_run<code_sjis>(in, n, at);
    else if (from == code_euc)
        done = output_code == code_euc ? convert_line_run<code_euc, code_euc>(in, n, at, settle)
                                       : convert_line_run<code_euc, code_sjis>(in, n, at, settle);
    else
        done = output_code == code_euc ? convert_line_run<code_sjis, code_euc>(in, n, at, settle)
                                       : convert_line_run<code_sjis, code_sjis>(in, n, at, settle);
    if (done.in == 0)
        return false;
    out.commit(at + done.out);
    lines.skip_lines(done.in);
    return true;
}

}  // namespace

text_code convert_line_to(output_writer& out, std::string_view line, text_code output_code,
                     text_code input_assumption, std::size_t plain_prefix)
{
    const text_code line_code = line_code_of(line, input_assumption, plain_prefix);
    if (is_copied(output_code, line_code)) {
        std::uint8_t* at = out.reserve(line.size() + line_end.size());
        if (!line.empty())
            std::memcpy(at, line.data(), line.size());
        out.commit(put_line_end(at + line.size()));
        return line_code;
    }
    std::uint8_t* at = out.reserve(output_room(output_code, line.size()) + line_end.size());
    switch (output_code) {
    case code_jis: at = write_jis_at(at, line, line_code); break;
    case code_euc: at = write_euc_at(at, line, line_code); break;
    default: at = write_sjis_at(at, line, line_code); break;
    }
    out.commit(put_line_end(at));
    return line_code;
}

void convert_stream(line_reader& lines, output_writer& out, text_code output_code,
                    text_code input_assumption)
{
    // Runs of lines go in the code of the last line converted alone: lines mostly keep
    // the code of the one before.
    const bool runs = line_end == "\n" && has_wide_blocks() &&
                      (output_code == code_sjis || output_code == code_euc);
    text_code run_code = input_assumption == code_euc ? code_euc : code_sjis;
    std::string_view line;
    while (!out.failed()) {
        if constexpr (line_end == "\n") {
            // A plain ASCII line comes out as it is, and so does its 0x0A when that is the
            // line end written.
            const std::string_view plain = lines.plain_lines();
            if (!plain.empty()) {
                out.write(plain);
                continue;
            }
            if (runs && has_line_runs(run_code, output_code) &&
                convert_run(lines, out, run_code, output_code, input_assumption))
                continue;
        }
        std::size_t plain_prefix;
        if (!lines.next_line(line, plain_prefix))
            return;
        const text_code code = convert_line_to(out, line, output_code, input_assumption, plain_prefix);
        if (code == code_sjis || code == code_euc || code == code_jis)
            run_code = code;
    }
}

}  // namespace tavrik
