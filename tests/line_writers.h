// The fast path and the reference for one line, as strings, for the tests that hold them
// against each other and against their rows.
#pragma once

#include <string>
#include <string_view>

#include "front/convert_line.h"
#include "read/readers.h"
#include "reference/plain_writers.h"

namespace tavrik::test {

// The line read in line_code and written in output_code by the active kernels.
inline std::string fast_write(text_code output_code, std::string_view line, text_code line_code)
{
    std::string result;
    write_line_into(result, line, line_code, output_code);
    return result;
}

// The same by the reference loop.
inline std::string plain_write(text_code output_code, std::string_view line, text_code line_code)
{
    return plain_write_line(line, line_code, output_code);
}

}  // namespace tavrik::test
