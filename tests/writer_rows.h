// Rows for the writer tables: a line, the code it is read in, the bytes written.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/code_char.h"
#include "line_writers.h"
#include "test_support.h"

namespace tavrik::test {

struct writer_case {
    const char* name;
    text_code line_code;
    std::string input;
    std::string expected;
};

// Runs each row through the fast path and the reference, and behind 0..33 ASCII bytes as
// well, so that every output byte lands at every offset of the fast path's 8-byte words and
// 16-byte blocks; the result must be the prefix and the row's bytes.
template <std::size_t n>
void expect_writer_rows(text_code output_code, const writer_case (&rows)[n])
{
    for (const writer_case& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t prefix_length = 0; prefix_length <= 33; ++prefix_length) {
            SCOPED_TRACE(prefix_length);
            const std::string prefix(prefix_length, 'a');
            const std::string line = prefix + from_hex(row.input);
            const std::string expected = to_hex(prefix + from_hex(row.expected));
            EXPECT_EQ(to_hex(fast_write(output_code, line, row.line_code)), expected);
            EXPECT_EQ(to_hex(plain_write(output_code, line, row.line_code)), expected);
        }
    }
}

}  // namespace tavrik::test
