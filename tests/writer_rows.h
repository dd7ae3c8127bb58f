// Rows for the writer tables: a line, the reader that reads it, the bytes written.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "read/code_char.h"
#include "test_support.h"
#include "write/writers.h"

namespace tavrik::test {

struct writer_case {
    const char* name;
    reader_fn reader;
    std::string input;
    std::string expected;
};

// Runs each row behind 0..33 ASCII bytes as well, so every output byte lands at every
// offset of the 16-byte staging buffer; the result must be the prefix and the row's bytes.
template <std::size_t n>
void expect_writer_rows(writer_fn writer, const writer_case (&rows)[n])
{
    for (const writer_case& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t prefix_length = 0; prefix_length <= 33; ++prefix_length) {
            SCOPED_TRACE(prefix_length);
            const std::string prefix(prefix_length, 'a');
            EXPECT_EQ(to_hex(writer(prefix + from_hex(row.input), row.reader)),
                      to_hex(prefix + from_hex(row.expected)));
        }
    }
}

}  // namespace tavrik::test
