// The line loop: most lines go from the input block to the output buffer with no copy
// in between, and runs of plain ASCII lines go out as they came in.
#include "front/convert_stream.h"

#include <cstring>

#include "front/convert_line.h"
#include "write/writers.h"

namespace tavrik {

namespace {

std::uint8_t* put_line_end(std::uint8_t* at)
{
    std::memcpy(at, line_end.data(), line_end.size());
    return at + line_end.size();
}

}  // namespace

void convert_line_to(output_writer& out, std::string_view line, text_code output_code,
                     text_code input_assumption, std::size_t plain_prefix)
{
    const text_code line_code = line_code_of(line, input_assumption, plain_prefix);
    if (is_copied(output_code, line_code)) {
        std::uint8_t* at = out.reserve(line.size() + line_end.size());
        if (!line.empty())
            std::memcpy(at, line.data(), line.size());
        out.commit(put_line_end(at + line.size()));
        return;
    }
    std::uint8_t* at = out.reserve(output_room(output_code, line.size()) + line_end.size());
    switch (output_code) {
    case code_jis: at = write_jis_at(at, line, line_code); break;
    case code_euc: at = write_euc_at(at, line, line_code); break;
    default: at = write_sjis_at(at, line, line_code); break;
    }
    out.commit(put_line_end(at));
}

void convert_stream(line_reader& lines, output_writer& out, text_code output_code,
                    text_code input_assumption)
{
    std::string_view line;
    while (!out.failed()) {
        // A plain ASCII line comes out as it is, and so does its 0x0A when that is the
        // line end written.
        if constexpr (line_end == "\n") {
            const std::string_view plain = lines.plain_lines();
            if (!plain.empty()) {
                out.write(plain);
                continue;
            }
        }
        std::size_t plain_prefix;
        if (!lines.next_line(line, plain_prefix))
            return;
        convert_line_to(out, line, output_code, input_assumption, plain_prefix);
    }
}

}  // namespace tavrik
