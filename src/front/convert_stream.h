// The line loop over a whole input: every line converted, followed by a line end.
#pragma once

#include <cstddef>
#include <string_view>

#include "front/convert_line.h"
#include "front/line_io.h"
#include "front/line_report.h"
#include "core/code_char.h"

namespace tavrik {

// convert_line with line_end written into out, straight into its buffer, the line read as
// `reading` reads it, into its context; returns the code the line was read in. The first
// plain_prefix bytes of the line are known to be printable ASCII, TAB, SO or SI.
text_code convert_line_to(output_writer& out, std::string_view line, text_code output_code, stream_reading& reading,
                          std::size_t plain_prefix = 0);

// Converts every line that lines yields into out, until the input ends or a write fails.
void convert_stream(line_reader& lines, output_writer& out, text_code output_code, text_code input_assumption);

// The same with the lines read as `reading` reads them (--from, --context), and each line
// the loop takes counted in report, when it is not null.
void convert_stream(line_reader& lines, output_writer& out, text_code output_code, stream_reading reading,
                    line_report* report = nullptr);

}  // namespace tavrik
