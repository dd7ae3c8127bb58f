// The one place that knows which reader and writer belong to which encoding.
#include "front/convert_line.h"

#include "read/readers.h"
#include "write/writers.h"

namespace tavrik {

namespace {

reader_fn reader_for(text_code code)
{
    switch (code) {
    case code_jis: return read_jis;
    case code_euc: return read_euc;
    default: return read_sjis;
    }
}

using append_fn = void (*)(std::string& result, std::string_view line, reader_fn reader);

append_fn writer_for(text_code code)
{
    switch (code) {
    case code_jis: return append_jis;
    case code_euc: return append_euc;
    default: return append_sjis;
    }
}

}  // namespace

void convert_line_into(std::string& result, std::string_view line, text_code output_code,
                       text_code input_assumption)
{
    const text_code line_code = line_code_of(line, input_assumption);
    if (is_copied(output_code, line_code))
        result.append(line);
    else
        writer_for(output_code)(result, line, reader_for(line_code));
}

std::string convert_line(std::string_view line, text_code output_code, text_code input_assumption)
{
    std::string result;
    convert_line_into(result, line, output_code, input_assumption);
    return result;
}

}  // namespace tavrik
