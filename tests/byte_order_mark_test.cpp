// The byte order mark through the executable: dropped at the very start of the input,
// whatever the output, written by --bom at the start of UTF-8 output only, and a character
// like any other anywhere else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "run_tool.h"
#include "test_files.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::file_hex;
using test::from_hex;
using test::to_hex;
using test::tool_run;

namespace fs = std::filesystem;

// Expected bytes written with 0x0A line ends, as the tool writes them on this platform.
std::string with_line_end(const std::string& lf_bytes)
{
    std::string bytes;
    for (const char c : lf_bytes)
        bytes += c == '\n' ? test::tool_line_end() : std::string(1, c);
    return bytes;
}

class byte_order_mark : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tavrik_bom_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write_file(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    tool_run run(const std::vector<std::string>& args) { return test::run_tool(args, dir_.string()); }

    fs::path dir_;
};

struct mark_row {
    const char* name;
    const char* input;     // hex
    const char* args;      // the arguments, split at spaces; the input file is in.txt
    const char* expected;  // hex, with 0A where the tool writes its line end
};

// あ is E3 81 82 in UTF-8, 82 A0 in Shift JIS, A4 A2 in EUC-JP, 24 22 in JIS.
const mark_row mark_rows[] = {
    {"UTF-8 line to Shift JIS", "EF BB BF E3 81 82 0A", "-s in.txt", "82 A0 0A"},
    {"UTF-8 line to EUC-JP", "EF BB BF E3 81 82 0A", "-e in.txt", "A4 A2 0A"},
    {"UTF-8 line to JIS", "EF BB BF E3 81 82 0A", "-j in.txt", "1B 24 42 24 22 1B 28 42 0A"},
    {"UTF-8 line to UTF-8", "EF BB BF E3 81 82 0A", "-u in.txt", "E3 81 82 0A"},
    {"UTF-8 with --bom", "EF BB BF E3 81 82 0A", "-u --bom in.txt", "EF BB BF E3 81 82 0A"},
    {"--bom after the file name", "E3 81 82 0A", "-u in.txt --bom", "EF BB BF E3 81 82 0A"},
    {"--bom does nothing to Shift JIS", "EF BB BF E3 81 82 0A", "--bom -s in.txt", "82 A0 0A"},
    {"--bom does nothing to EUC-JP", "EF BB BF E3 81 82 0A", "--bom -e in.txt", "A4 A2 0A"},
    {"--bom does nothing to JIS", "EF BB BF E3 81 82 0A", "--bom -j in.txt", "1B 24 42 24 22 1B 28 42 0A"},
    // The first line is read without the mark: a Shift JIS line after it is Shift JIS.
    {"Shift JIS line after the mark", "EF BB BF 82 A0 0A", "-u in.txt", "E3 81 82 0A"},
    {"ASCII line after the mark", "EF BB BF 41 0A", "-e in.txt", "41 0A"},
    {"the mark alone", "EF BB BF", "-s in.txt", ""},
    {"the mark alone, UTF-8", "EF BB BF", "-u in.txt", ""},
    {"the mark alone with --bom", "EF BB BF", "-u --bom in.txt", "EF BB BF"},
    {"an empty file with --bom", "", "-u --bom in.txt", "EF BB BF"},
    {"an empty file", "", "-u in.txt", ""},
    {"the mark and a line end", "EF BB BF 0A", "-s in.txt", "0A"},
    {"the mark and CR LF", "EF BB BF 0D 0A 41 0A", "-u in.txt", "0A 41 0A"},
    {"the mark and 0x1A", "EF BB BF 1A 41 0A", "-u --bom in.txt", "EF BB BF"},
    // Not the mark: its bytes stay where they are.
    {"EF BB without BF", "EF BB 41 0A", "-s in.txt", "EF BB 41 0A"},
    {"EF BB and the end", "EF BB", "-s in.txt", "EF BB 0A"},
    {"EF alone", "EF 0A", "-u in.txt", "EF 0A"},
    // U+FEFF anywhere else is a character with no JIS code.
    {"U+FEFF inside a line", "41 EF BB BF 0A", "-s in.txt", "41 3F 0A"},
    {"U+FEFF inside a line, UTF-8", "41 EF BB BF 0A", "-u in.txt", "41 EF BB BF 0A"},
    {"U+FEFF at the start of line 2", "0A EF BB BF 0A", "-e in.txt", "0A 3F 0A"},
    {"two marks", "EF BB BF EF BB BF 0A", "-s in.txt", "3F 0A"},
    {"two marks, UTF-8", "EF BB BF EF BB BF 0A", "-u --bom in.txt", "EF BB BF EF BB BF 0A"},
};

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::size_t end = space == std::string::npos ? text.size() : space;
        if (end != at)
            found.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

TEST_F(byte_order_mark, with_each_output)
{
    for (const mark_row& row : mark_rows) {
        SCOPED_TRACE(row.name);
        write_file("in.txt", from_hex(row.input));
        const tool_run result = run(words(row.args));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(to_hex(result.out), to_hex(with_line_end(from_hex(row.expected))));
    }
}

// Files named for --in-place each lose their mark, or each get one with --bom; without
// --in-place only the last file named is converted, and its output has one mark.
TEST_F(byte_order_mark, in_place_and_named_output)
{
    const std::string marked = from_hex("EF BB BF E3 81 82 0A");
    write_file("a.txt", marked);
    write_file("b.txt", from_hex("E3 81 82 0A"));
    ASSERT_EQ(run({"-u", "--in-place", "a.txt", "b.txt"}).status, 0);
    const std::string unmarked = to_hex(with_line_end(from_hex("E3 81 82 0A")));
    EXPECT_EQ(file_hex(dir_ / "a.txt"), unmarked);
    EXPECT_EQ(file_hex(dir_ / "b.txt"), unmarked);

    ASSERT_EQ(run({"-u", "--bom", "--in-place", "a.txt", "b.txt"}).status, 0);
    EXPECT_EQ(file_hex(dir_ / "a.txt"), to_hex(with_line_end(marked)));
    EXPECT_EQ(file_hex(dir_ / "b.txt"), to_hex(with_line_end(marked)));

    ASSERT_EQ(run({"-s", "--output=out.txt", "a.txt"}).status, 0);
    EXPECT_EQ(file_hex(dir_ / "out.txt"), to_hex(with_line_end(from_hex("82 A0 0A"))));

    const tool_run last_wins = run({"-u", "--bom", "a.txt", "b.txt"});
    EXPECT_EQ(last_wins.status, 0);
    EXPECT_EQ(to_hex(last_wins.out), to_hex(with_line_end(marked)));
}

// From a pipe whose first bytes come apart: the mark is found across the reads, and bytes
// that only begin it stay in the line.
TEST_F(byte_order_mark, from_a_pipe_in_pieces)
{
    struct piece_row {
        const char* name;
        std::vector<const char*> pieces;  // hex, written one at a time
        const char* expected;
    };
    const piece_row rows[] = {
        {"the mark in three writes", {"EF", "BB", "BF E3 81 82 0A"}, "82 A0 0A"},
        {"EF BB, then no BF", {"EF BB", "41 0A"}, "EF BB 41 0A"},
        {"EF, then a line end", {"EF", "0A 82 A0 0A"}, "EF 0A 82 A0 0A"},
    };
    for (const piece_row& row : rows) {
        SCOPED_TRACE(row.name);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        test::tool_options options;
        options.dir = dir_.string();
        options.stdin_fd = ends[0];
        options.patience = std::chrono::seconds(60);
        test::tool_child child = test::start_tool({"-s", "/dev/stdin"}, options);
        close(ends[0]);
        for (const char* piece : row.pieces) {
            const std::string bytes = from_hex(piece);
            EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        close(ends[1]);
        const tool_run result = test::finish_tool(child);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(to_hex(result.out), to_hex(with_line_end(from_hex(row.expected))));
    }
}

}  // namespace
}  // namespace tavrik
