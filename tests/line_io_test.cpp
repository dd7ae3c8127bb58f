// The line reader: text-mode rules, lines across block edges, output flushed before reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "front/line_io.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// A pipe whose write end has been filled and closed, so reads see the bytes and then the end.
class filled_pipe {
public:
    explicit filled_pipe(const std::string& bytes)
    {
        EXPECT_EQ(pipe(ends_), 0);
        // Small enough for the pipe's own buffer, so writing ahead of the reads cannot block.
        EXPECT_LT(bytes.size(), 60000u);
        EXPECT_EQ(write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends_[1]);
    }
    ~filled_pipe() { close(ends_[0]); }
    int read_end() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
};

std::vector<std::string> read_all(const std::string& bytes, std::size_t block_size)
{
    filled_pipe input(bytes);
    output_writer unused(-1);  // nothing is written through it
    line_reader reader(input.read_end(), unused, block_size);
    std::vector<std::string> lines;
    for (std::string line; reader.read_line(line);)
        lines.push_back(to_hex(line));
    EXPECT_FALSE(reader.failed());
    std::string after_end = "untouched";
    EXPECT_FALSE(reader.read_line(after_end));  // the end stays the end
    return lines;
}

// The same through next_line, whose views point into the block or into a copy.
std::vector<std::string> read_all_views(const std::string& bytes, std::size_t block_size)
{
    filled_pipe input(bytes);
    output_writer unused(-1);
    line_reader reader(input.read_end(), unused, block_size);
    std::vector<std::string> lines;
    for (std::string_view line; reader.next_line(line);)
        lines.push_back(to_hex(line));
    std::string_view after_end;
    EXPECT_FALSE(reader.next_line(after_end));
    return lines;
}

struct lines_case {
    const char* name;
    const char* input;
    std::vector<std::string> expected;  // each line in hex
};

const lines_case lines_cases[] = {
    {"one line", "61 62 63 0A", {"61 62 63"}},
    {"no LF at the end", "61 62 63", {"61 62 63"}},
    {"empty input", "", {}},
    {"an empty line between", "61 0A 0A 62 0A", {"61", "", "62"}},
    {"CR LF ends", "61 0D 0A 62 0D 0A", {"61", "62"}},
    {"a lone CR is dropped", "61 0D 62", {"61 62"}},
    {"0x1A ends the input", "61 1A 62 0A", {"61"}},
    {"0x1A right after LF", "61 0A 1A 62 0A", {"61"}},
    {"0x1A first", "1A 61 0A", {}},
    {"CR then 0x1A", "61 0D 1A", {"61"}},
    {"LF alone is one empty line", "0A", {""}},
    {"CR LF alone is one empty line", "0D 0A", {""}},
    {"CRs alone are no line", "0D 0D", {}},
    {"NUL and 8-bit bytes kept", "00 41 FF 1B 0A 88 9F", {"00 41 FF 1B", "88 9F"}},
    {"CRs inside a long line", "30 31 0D 32 33 34 0D 0D 35 36 37 38 39 0A 0D", {"30 31 32 33 34 35 36 37 38 39"}},
};

TEST(line_reader, text_mode_lines)
{
    for (const auto& row : lines_cases) {
        SCOPED_TRACE(row.name);
        for (const std::size_t block_size : {1, 2, 3, 5, 16, 65536}) {
            SCOPED_TRACE("block size " + std::to_string(block_size));
            EXPECT_EQ(read_all(from_hex(row.input), block_size), row.expected);
            EXPECT_EQ(read_all_views(from_hex(row.input), block_size), row.expected);
        }
    }
}

// Deterministic lines of any byte but 0x0A and 0x1A; the reader must give them back
// with their CRs removed, whatever the block size.
TEST(line_reader, many_lines_of_arbitrary_bytes)
{
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    std::string input;
    std::vector<std::string> expected;
    for (int n = 0; n < 300; ++n) {
        const std::size_t length = next() % 100;
        std::string line;
        for (std::size_t i = 0; i < length; ++i) {
            std::uint8_t b = next();
            if (b == 0x0A || b == 0x1A)
                b = 0x0D;  // keeps CRs frequent too
            input += static_cast<char>(b);
            if (b != 0x0D)
                line += static_cast<char>(b);
        }
        input += '\n';
        expected.push_back(to_hex(line));
    }
    for (const std::size_t block_size : {1, 7, 64, 4096}) {
        SCOPED_TRACE("block size " + std::to_string(block_size));
        EXPECT_EQ(read_all(input, block_size), expected);
        EXPECT_EQ(read_all_views(input, block_size), expected);
    }
}

// What was written before a read reaches the output before the reader waits for input.
TEST(line_reader, flushes_output_before_reading)
{
    filled_pipe input("a\nb\n");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(fcntl(output[0], F_SETFL, O_NONBLOCK), 0);  // a missing flush fails, not hangs
    {
        output_writer out(output[1]);
        line_reader reader(input.read_end(), out, 2);
        std::string line;
        ASSERT_TRUE(reader.read_line(line));
        out.write("converted a\n");
        ASSERT_TRUE(reader.read_line(line));  // needs a new block first
        char seen[64] = {};
        EXPECT_EQ(read(output[0], seen, sizeof seen), 12);
        EXPECT_EQ(std::string(seen), "converted a\n");
    }
    close(output[1]);
    close(output[0]);
}

}  // namespace
}  // namespace tavrik
