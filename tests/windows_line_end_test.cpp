// The executable's text-mode input and its line ends, on Linux and under Wine alike.
// TAVRIK_COMMAND (words separated by spaces) starts the tool, TAVRIK_LINE_END ("lf" or
// "crlf") is the expected line end, TAVRIK_ARGV0 the program name the usage text shows.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// Joins the lines, each followed by the expected line end.
std::string lines(const std::vector<std::string>& text)
{
    std::string joined;
    for (const auto& line : text)
        joined += line + test::tool_line_end();
    return joined;
}

class executable_line_end : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrik_line_end_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write_file(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

TEST_F(executable_line_end, text_mode_input_gives_the_same_lines)
{
    // CR LF line ends, a stray CR inside a line, and 0x1A ending the input mid-line
    write_file("crlf.txt", from_hex("61 0D 0A 62 0D 63 0D 0A 0D 0A 64 1A 65 0A 66 0A"));
    const test::tool_run run = test::run_tool({"crlf.txt"}, dir_.string());
    EXPECT_EQ(run.status, 0) << "standard error: " << run.err;
    EXPECT_EQ(to_hex(run.out), to_hex(lines({"a", "bc", "", "d"})));
    EXPECT_EQ(run.err, "");
}

TEST_F(executable_line_end, last_line_without_line_end)
{
    write_file("last.txt", from_hex("61 0A 62 0D"));
    const test::tool_run run = test::run_tool({"last.txt"}, dir_.string());
    EXPECT_EQ(run.status, 0) << "standard error: " << run.err;
    EXPECT_EQ(to_hex(run.out), to_hex(lines({"a", "b"})));
}

TEST_F(executable_line_end, converted_lines)
{
    // 亜 and half-width ｱ, which is widened to ア
    write_file("sjis.txt", from_hex("88 9F B1 0D 0A"));
    const test::tool_run sjis = test::run_tool({"sjis.txt"}, dir_.string());
    EXPECT_EQ(sjis.status, 0);
    EXPECT_EQ(to_hex(sjis.out), to_hex(lines({from_hex("88 9F 83 41")})));

    const test::tool_run euc = test::run_tool({"-e", "sjis.txt"}, dir_.string());
    EXPECT_EQ(euc.status, 0);
    EXPECT_EQ(to_hex(euc.out), to_hex(lines({from_hex("B0 A1 A5 A2")})));

    // UTF-8 with no byte order mark, lines ending as on every output
    write_file("two.txt", from_hex("88 9F B1 0D 0A 41 0A"));
    const test::tool_run utf8 = test::run_tool({"-u", "two.txt"}, dir_.string());
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(to_hex(utf8.out), to_hex(lines({from_hex("E4 BA 9C E3 82 A2"), "A"})));
}

TEST_F(executable_line_end, usage_text)
{
    const std::string usage = lines({
        "USAGE:  " + test::tool_argv0() + " -[flags] filename",
        "Flags:",
        "  j,s,e   Output code is JIS 7 bit, Shift JIS (DEFAULT), AT&T JIS (EUC)",
        "  u       Output code is UTF-8",
        "  J,S,E   Input assumption is JIS 7 bit, Shift JIS, AT&T JIS (EUC)",
        "  v       Show this usage",
    });
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-ev", "x"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const test::tool_run run = test::run_tool(args, dir_.string());
        EXPECT_EQ(run.status, 0) << "standard error: " << run.err;
        EXPECT_EQ(run.out, usage);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(executable_line_end, unknown_option_message)
{
    write_file("a.txt", "a\n");
    const test::tool_run run = test::run_tool({"-x", "a.txt"}, dir_.string());
    EXPECT_EQ(run.status, 0) << "standard error: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(to_hex(run.err), to_hex(lines({"Unknown option: x"})));
}

TEST_F(executable_line_end, unopened_file)
{
    write_file("a.txt", "a\n");
    // the name goes to the platform as it is: no wildcard expansion
    for (const char* name : {"missing.txt", "*.txt"}) {
        SCOPED_TRACE(name);
        const test::tool_run run = test::run_tool({name}, dir_.string());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    const test::tool_run no_name = test::run_tool({"-e"}, dir_.string());
    EXPECT_EQ(no_name.status, 1);
    EXPECT_EQ(no_name.out, "");
}

}  // namespace
}  // namespace tavrik
