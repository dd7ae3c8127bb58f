// The line converter of the library: detect, then copy the line or write it again.
#include "front/convert_line.h"

#include "fast/kernels.h"
#include "write/output_growth.h"

namespace tavrik {

void write_line_into(std::string& result, std::string_view line, text_code line_code, text_code output_code)
{
    const std::size_t start = result.size();
    // write_line is given no limit, so this room must cover the longest output the line can have;
    // the last resize cuts off what was not used.
    result.resize(start + output_room(output_code, line.size()));
    // Taken after the resize, which may move the string's bytes.
    auto* base = reinterpret_cast<std::uint8_t*>(result.data());
    const std::uint8_t* end = active_kernels().write_line(base + start, line, line_code, output_code);
    result.resize(static_cast<std::size_t>(end - base));
}

void convert_line_into(std::string& result, std::string_view line, text_code output_code,
                       text_code input_assumption)
{
    // The line is judged alone here, with nothing carried over from earlier lines as
    // line_stream::convert does.
    const text_code line_code = line_code_of(line, input_assumption);
    if (is_copied(output_code, line_code))
        result.append(line);
    else
        write_line_into(result, line, line_code, output_code);
}

std::string convert_line(std::string_view line, text_code output_code, text_code input_assumption)
{
    std::string result;
    convert_line_into(result, line, output_code, input_assumption);
    return result;
}

line_stream::line_stream(text_code output_code, text_code input_assumption)
    : output_code_(output_code), input_assumption_(input_assumption)
{
}

// Each call builds a fresh reading that takes only after_utf8_ from the lines before, so lines
// must come in stream order. An undecided line is read in input_assumption_.
std::string line_stream::convert(std::string_view line)
{
    stream_reading reading{input_assumption_};
    reading.context.after_utf8 = after_utf8_;
    const text_code line_code = reading.code_of(line);
    // Reading the line may have changed the flag, so it is stored for the next call.
    after_utf8_ = reading.context.after_utf8;
    std::string result;
    if (is_copied(output_code_, line_code))
        result.append(line);
    else
        write_line_into(result, line, line_code, output_code_);
    return result;
}

}  // namespace tavrik
