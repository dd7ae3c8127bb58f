// The command line and the line loop, through the real executable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <stdlib.h>

#include "run_tool.h"
#include "test_files.h"
#include "test_support.h"
#include "tool_dir.h"

namespace tavrik {
namespace {

using test::file_hex;
using test::from_hex;
using test::names_in;
using test::read_file;
using test::run_tool;
using test::to_hex;
using test::tool_run;

namespace fs = std::filesystem;

// The lines, each followed by the line end the tool writes on this platform.
std::string lines(std::initializer_list<std::string> each)
{
    std::string bytes;
    for (const std::string& line : each)
        bytes += line + test::tool_line_end();
    return bytes;
}

std::string usage_text()
{
    return lines({"USAGE:  " + test::tool_argv0() + " -[flags] filename",
                  "Flags:",
                  "  j,s,e   Output code is JIS 7 bit, Shift JIS (DEFAULT), AT&T JIS (EUC)",
                  "  u       Output code is UTF-8",
                  "  J,S,E   Input assumption is JIS 7 bit, Shift JIS, AT&T JIS (EUC)",
                  "  v       Show this usage"});
}

// Each test gets its own directory for input files.
class cli : public test::tool_dir_test {
protected:
    // Runs the tool and expects exactly this on standard output, nothing on standard
    // error, and the status.
    void expect_run(const std::vector<std::string>& args, const std::string& out, int status)
    {
        std::string joined;
        for (const std::string& arg : args)
            joined += "[" + arg + "] ";
        SCOPED_TRACE("arguments " + joined);
        const tool_run result = run(args);
        EXPECT_EQ(to_hex(result.out), to_hex(out));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, status);
    }

    // expect_run with status 0 for each row, its output given as lines ending in 0A, which
    // the tool writes with its own line end.
    struct output_row {
        std::vector<std::string> args;
        const char* expected;
    };
    void expect_rows(std::initializer_list<output_row> rows)
    {
        for (const output_row& r : rows) {
            std::string expected;
            for (const char c : from_hex(r.expected))
                expected += c == '\n' ? test::tool_line_end() : std::string(1, c);
            expect_run(r.args, expected, 0);
        }
    }
};

TEST_F(cli, usage_text)
{
    write_file("file", "\xB1\n");  // would convert, if it were read
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"-v"}, {"file", "-v"}, {"-ev", "file"}, {"-v", "file"}, {"-vx"}, {"-e", "-v", "-x"}}) {
        expect_run(args, usage_text(), 0);
    }
}

TEST_F(cli, unknown_option)
{
    write_file("file", "\xB1\n");
    struct option_case {
        std::vector<std::string> args;
        std::string letter;
    };
    const option_case cases[] = {
        {{"-x", "file"}, "x"},
        {{"--"}, "-"},
        {{"file", "-eQ"}, "Q"},
        {{"-xv", "file"}, "x"},  // the unknown letter comes first and stops the reading
        {{"-V"}, "V"},           // letters are case-sensitive
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("letter " + row.letter);
        const tool_run result = run(row.args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(to_hex(result.err), to_hex(lines({"Unknown option: " + row.letter})));
        EXPECT_EQ(result.status, 0);
    }
}

// --help prints the usage text followed by the long options and --version the version,
// both on standard output with status 0; any other word after -- is read as letters, as
// before, and so is --output without a file name.
TEST_F(cli, long_options)
{
    const tool_run help = run({"--help"});
    EXPECT_EQ(to_hex(help.out),
              to_hex(usage_text() +
                     lines({"Long options:",
                            "  --in-place[=SUFFIX]  Convert files in place, keeping old ones as NAME+SUFFIX",
                            "  --output=FILE        Write to FILE instead of standard output",
                            "  --from=CODE          Read 8-bit and ESC lines as CODE: sjis, euc, jis, utf8",
                            "  --context            Read undecided lines as the last Shift JIS/EUC-JP line",
                            "  --bom                Start UTF-8 output with a byte order mark",
                            "  --report[=FILE]      Summary of each line's code and faults; FILE: rows",
                            "  --check              Convert, write nothing, summary; status 2 when unclean",
                            "  --replace            Write each broken byte as U+FFFD (UTF-8) or '?'",
                            "  --help               Show this usage",
                            "  --version            Show the version"})));
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    const tool_run version = run({"--version"});
    EXPECT_EQ(to_hex(version.out), to_hex(lines({"tavrik " TAVRIK_VERSION})));
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.status, 0);
    write_file("a", from_hex("82 A0 0A"));
    expect_run({"a", "--version"}, lines({"tavrik " TAVRIK_VERSION}), 0);  // the file is not read
    for (const char* other : {"--helpful", "--output", "--in-placed", "--contexts", "--fromage", "--bomb",
                              "--reports", "--checked", "--replace=x"}) {
        SCOPED_TRACE(other);
        const tool_run result = run({other, "a"});
        EXPECT_EQ(to_hex(result.err), to_hex(lines({"Unknown option: -"})));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 0);
    }
}

// --from reads every line with 8-bit bytes or an ESC in the code it names, without the
// detector; a byte that code does not read passes through. The expected characters come
// from Python's codecs: the bytes decoded as cp932 or euc_jp, normalised by NFKC (which
// widens half-width katakana as tavrik does), encoded as UTF-8.
TEST_F(cli, from_code)
{
    // ｶｿｳｼﾃﾝ in Shift JIS, which the detector takes for EUC-JP 郷骸竹.
    write_file("kana", from_hex("B6 BF B3 BC C3 DD 0A"));
    // 日本 in UTF-8, a line of ASCII, and ア in EUC-JP.
    write_file("mixed", from_hex("E6 97 A5 E6 9C AC 0A 61 62 63 0A A5 A2 0A"));
    expect_rows({
        {{"-u", "kana"}, "E9 83 B7 E9 AA B8 E7 AB B9 0A"},
        {{"-u", "--from=sjis", "kana"}, "E3 82 AB E3 82 BD E3 82 A6 E3 82 B7 E3 83 86 E3 83 B3 0A"},
        {{"-u", "--from=Shift_JIS", "kana"}, "E3 82 AB E3 82 BD E3 82 A6 E3 82 B7 E3 83 86 E3 83 B3 0A"},
        {{"-u", "--from=CP932", "kana"}, "E3 82 AB E3 82 BD E3 82 A6 E3 82 B7 E3 83 86 E3 83 B3 0A"},
        {{"-u", "--from=windows-31j", "-E", "kana"}, "E3 82 AB E3 82 BD E3 82 A6 E3 82 B7 E3 83 86 E3 83 B3 0A"},
        {{"-u", "--from=euc", "kana"}, "E9 83 B7 E9 AA B8 E7 AB B9 0A"},
        {{"-u", "--from=EUC-JP", "--from=sjis", "kana"}, "E3 82 AB E3 82 BD E3 82 A6 E3 82 B7 E3 83 86 E3 83 B3 0A"},
        {{"-u", "--from=utf8", "kana"}, "B6 BF B3 BC C3 DD 0A"},
        {{"-u", "--from=iso-2022-jp", "kana"}, "B6 BF B3 BC C3 DD 0A"},
        {{"-e", "--from=sjis", "kana"}, "A5 AB A5 BD A5 A6 A5 B7 A5 C6 A5 F3 0A"},
        // 譌･譛ｬ (widened 譌・譛ャ), abc, and ･｢ (widened ・「).
        {{"-u", "--from=sjis", "mixed"}, "E8 AD 8C E3 83 BB E8 AD 9B E3 83 A3 0A 61 62 63 0A E3 83 BB E3 80 8C 0A"},
        // 日本, abc, and A5 A2, which UTF-8 does not read, passed through.
        {{"-u", "--from=utf-8", "mixed"}, "E6 97 A5 E6 9C AC 0A 61 62 63 0A A5 A2 0A"},
        // E6 97 A5 E6 9C AC as EUC-JP: E6 97 and 9C AC pass through, A5 E6 is ュ; then abc, ア.
        {{"-u", "--from=euc", "mixed"}, "E6 97 E3 83 A6 9C AC 0A 61 62 63 0A E3 82 A2 0A"},
    });
    for (const char* bad : {"--from=latin1", "--from=", "--from", "--from=sjis2"}) {
        SCOPED_TRACE(bad);
        const tool_run result = run({bad, "kana"});
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("tavrik: --from: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("choose sjis, euc, jis or utf8"), std::string::npos) << result.err;
        EXPECT_EQ(result.status, 3);
    }
}

// --context reads an undecided line (E0 A1, FC FE) in the code of the last line that its own
// bytes settled as Shift JIS or EUC-JP, and without one in the assumed code. Expected
// characters from Python's codecs: E0 A1 is 爍 in cp932 and 燹 in euc_jp; FC FE in EUC-JP is
// the NEC-selected code of EE FC in cp932, ＂.
TEST_F(cli, context_of_undecided_lines)
{
    // 日本 in EUC-JP, FC FE; E0 A1 before any settled line, 日本 in Shift JIS, E0 A1.
    write_file("euc", from_hex("C6 FC CB DC 0A FC FE 0A"));
    write_file("switching", from_hex("E0 A1 0A 93 FA 96 7B 0A E0 A1 0A C6 FC CB DC 0A E0 A1 0A"));
    expect_rows({
        {{"-u", "--context", "euc"}, "E6 97 A5 E6 9C AC 0A EF BC 82 0A"},
        {{"-u", "--context", "-E", "switching"},
         "E7 87 B9 0A E6 97 A5 E6 9C AC 0A E7 88 8D 0A E6 97 A5 E6 9C AC 0A E7 87 B9 0A"},
        {{"-u", "--context", "switching"},
         "E7 88 8D 0A E6 97 A5 E6 9C AC 0A E7 88 8D 0A E6 97 A5 E6 9C AC 0A E7 87 B9 0A"},
        // Without it, every undecided line in the assumed code.
        {{"-u", "-E", "switching"}, "E7 87 B9 0A E6 97 A5 E6 9C AC 0A E7 87 B9 0A E6 97 A5 E6 9C AC 0A E7 87 B9 0A"},
    });
}

// A JIS kanji byte left alone at the end of a line goes out as itself: no byte is invented
// as its partner.
TEST_F(cli, lone_jis_kanji_byte_at_the_end)
{
    write_file("lone", from_hex("1B 24 42 30 0A"));  // ESC $ B 0
    expect_run({"-s", "lone"}, lines({"0"}), 0);
    expect_run({"-e", "lone"}, lines({"0"}), 0);
    expect_run({"-j", "lone"}, lines({from_hex("30 1B 28 42")}), 0);
}

TEST_F(cli, options_and_file_names)
{
    write_file("kana", "\xB1\n");            // ｱ, undecided: Shift JIS by default
    write_file("a", from_hex("82 A0 0A"));   // Shift JIS あ
    write_file("b", from_hex("88 9F 0A"));   // Shift JIS 亜
    expect_run({"-", "kana"}, lines({from_hex("83 41")}), 0);   // a hyphen alone changes nothing
    expect_run({"kana", "-"}, lines({from_hex("83 41")}), 0);
    expect_run({"-e", "kana"}, lines({from_hex("A5 A2")}), 0);
    expect_run({"-ejs", "kana"}, lines({from_hex("83 41")}), 0);  // the last letter wins
    // the last file name wins
    expect_run({"-e", "a", "b"}, lines({from_hex("B0 A1")}), 0);
    expect_run({"a", "-e", "b"}, lines({from_hex("B0 A1")}), 0);
    expect_run({"b", "-e"}, lines({from_hex("B0 A1")}), 0);
    expect_run({"b", "-e", "a"}, lines({from_hex("A4 A2")}), 0);
    expect_run({"-e", "a", "-s"}, lines({from_hex("82 A0")}), 0);
}

TEST_F(cli, input_assumption)
{
    // Both lines are undecided. E0 A1 reads as a Shift JIS or EUC-JP kanji or as two JIS
    // bytes; B1 41 as ｱA in Shift JIS and as two single bytes otherwise.
    write_file("undecided", from_hex("E0 A1 0A B1 41 0A"));
    const std::string as_sjis = lines({from_hex("E0 A1"), from_hex("83 41 41")});
    const std::string as_euc = lines({from_hex("E0 9F"), from_hex("B1 41")});
    const std::string as_jis = lines({from_hex("E0 A1"), from_hex("B1 41")});
    expect_run({"undecided"}, as_sjis, 0);
    expect_run({"-S", "undecided"}, as_sjis, 0);
    expect_run({"-E", "undecided"}, as_euc, 0);
    expect_run({"-J", "undecided"}, as_jis, 0);
    expect_run({"-SJ", "undecided"}, as_jis, 0);
    expect_run({"-J", "-S", "undecided"}, as_sjis, 0);
    expect_run({"-JE", "undecided"}, as_euc, 0);
}

TEST_F(cli, no_file_no_output)
{
    write_file("a", "abc\n");
    fs::create_directory(dir_ / "folder");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-e"}, {"-j", "-E"}, {"-"}, {"missing"}, {"-e", "missing"}, {"a", ""}, {"folder"}}) {
        expect_run(args, "", 1);
    }
}

TEST_F(cli, ascii_unchanged_whatever_the_options)
{
    write_file("ascii", "plain text, 100% ASCII\n");
    for (const char* option : {"-s", "-e", "-j", "-S", "-E", "-J", "-jE", "-eJ"})
        expect_run({option, "ascii"}, lines({"plain text, 100% ASCII"}), 0);
}

TEST_F(cli, line_reading)
{
    struct read_case {
        const char* name;
        const char* input;
        std::vector<std::string> expected;
    };
    const read_case cases[] = {
        {"one line", "61 62 63 0A", {"abc"}},
        {"no LF at the end", "61 62 63", {"abc"}},
        {"empty file", "", {}},
        {"empty line between", "61 0A 0A 62 0A", {"a", "", "b"}},
        {"CR LF", "61 0D 0A 62 0D 0A", {"a", "b"}},
        {"lone CR dropped", "61 0D 62", {"ab"}},
        {"0x1A ends the input", "61 1A 62 0A", {"a"}},
        {"NUL kept in a copied line", "61 00 62 0A", {from_hex("61 00 62")}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        write_file("input", from_hex(row.input));
        std::string expected;
        for (const std::string& line : row.expected)
            expected += lines({line});
        expect_run({"input"}, expected, 0);
    }
}

// Lines of arbitrary bytes (0x1A aside): one output line for every input line.
TEST_F(cli, one_output_line_per_input_line)
{
    std::uint32_t state = 2024;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    const int line_count = 2000;
    std::string input;
    for (int n = 0; n < line_count; ++n) {
        for (std::size_t i = next() % 80; i > 0; --i) {
            const std::uint8_t b = next();
            if (b != 0x0A && b != 0x1A)
                input += static_cast<char>(b);
        }
        input += '\n';
    }
    ASSERT_NE(input.find('\0'), std::string::npos);
    ASSERT_NE(input.find('\x1B'), std::string::npos);
    ASSERT_NE(input.find('\r'), std::string::npos);
    write_file("random", input);

    const tool_run result = run({"random"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Converted lines never hold 0x0A or 0x0D, so every line end is one line.
    const std::string line_end = test::tool_line_end();
    int ends = 0;
    for (std::size_t at = result.out.find(line_end); at != std::string::npos; at = result.out.find(line_end, at + 1))
        ++ends;
    EXPECT_EQ(ends, line_count);
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.substr(result.out.size() - line_end.size()), line_end);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), line_count);
}

// A Shift JIS text with half-width katakana and IBM extension characters, made by
// tests/data/make_sjis_sample.py.
TEST_F(cli, shift_jis_sample)
{
    const fs::path data = TAVRIK_TEST_DATA_DIR;
    fs::copy_file(data / "sjis_sample.txt", dir_ / "sample.txt");
    const std::string expected_lf = read_file(data / "sjis_sample.expected");
    std::string expected;
    for (std::size_t start = 0, end; (end = expected_lf.find('\n', start)) != std::string::npos; start = end + 1)
        expected += lines({expected_lf.substr(start, end - start)});
    ASSERT_FALSE(expected.empty());
    expect_run({"sample.txt"}, expected, 0);
    expect_run({"-s", "-S", "sample.txt"}, expected, 0);
}

// One message line on standard error, naming the file.
void expect_message_about(const tool_run& result, const std::string& name)
{
    const std::string start = "tavrik: " + name + ": ";
    EXPECT_EQ(result.err.substr(0, start.size()), start) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), test::tool_line_end().size())),
              test::tool_line_end());
}

const std::string sjis_text = from_hex("88 9F B1 0A 41 0D 0A");  // 亜ｱ, then A with CR LF

// sjis_text converted with -e: 亜ア, then A.
std::string euc_text()
{
    return lines({from_hex("B0 A1 A5 A2"), "A"});
}

// The converted file takes the old one's place; with a suffix the old one stays under its
// name followed by the suffix, replacing an earlier backup. Nothing goes to standard
// output, and no other file is left behind.
TEST_F(cli, in_place)
{
    const struct {
        std::vector<std::string> args;
        std::string backup;        // empty: none kept
        bool earlier_backup;       // a backup of another file stands there already
    } rows[] = {
        {{"-e", "--in-place", "f.txt"}, "", false},
        {{"--in-place=", "-e", "f.txt"}, "", false},  // an empty suffix keeps nothing
        {{"--in-place=.orig", "-e", "f.txt"}, "f.txt.orig", false},
        {{"-e", "--in-place=~", "f.txt"}, "f.txt~", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        for (const std::string& name : names_in(dir_))
            fs::remove(dir_ / name);
        write_file("f.txt", sjis_text);
        if (row.earlier_backup)
            write_file(row.backup, "an earlier backup\n");
        expect_run(row.args, "", 0);
        EXPECT_EQ(file_hex(dir_ / "f.txt"), to_hex(euc_text()));
        std::vector<std::string> expected_names = {"f.txt"};
        if (!row.backup.empty()) {
            EXPECT_EQ(file_hex(dir_ / row.backup), to_hex(sjis_text));
            expected_names.push_back(row.backup);
        }
        EXPECT_EQ(names_in(dir_), expected_names);
    }
}

// With --in-place every file named is converted in turn; one that cannot be is reported
// and the others are converted all the same.
TEST_F(cli, in_place_several_files_one_missing)
{
    write_file("a.txt", sjis_text);
    write_file("b.txt", sjis_text);
    const tool_run result = run({"-e", "--in-place", "a.txt", "missing.txt", "b.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    expect_message_about(result, "missing.txt");
    EXPECT_EQ(file_hex(dir_ / "a.txt"), to_hex(euc_text()));
    EXPECT_EQ(file_hex(dir_ / "b.txt"), to_hex(euc_text()));
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A directory, and standard input, are refused before anything is read.
TEST_F(cli, in_place_refuses_what_is_no_regular_file)
{
    fs::create_directory(dir_ / "folder");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], sjis_text.data(), sjis_text.size()), static_cast<ssize_t>(sjis_text.size()));
    close(ends[1]);
    for (const char* name : {"folder", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        test::tool_options options;
        options.dir = dir_.string();
        options.stdin_fd = ends[0];
        options.patience = std::chrono::seconds(60);
        const tool_run result = test::run_tool({"--in-place", name}, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        expect_message_about(result, name);
    }
    std::string left(64, '\0');
    left.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(ends[0], left.data(), left.size()))));
    close(ends[0]);
    EXPECT_EQ(to_hex(left), to_hex(sjis_text)) << "standard input was read";
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"folder"}));
}

// --output writes to a new file or empties an existing one; a file that cannot be opened,
// and the input file under any of its names, are refused with a message and stay as they
// were. An input that cannot be opened is not reported, and creates no output file.
TEST_F(cli, output_to_a_named_file)
{
    write_file("f.txt", sjis_text);
    expect_run({"-e", "--output=new.txt", "f.txt"}, "", 0);
    EXPECT_EQ(file_hex(dir_ / "new.txt"), to_hex(euc_text()));

    write_file("old.txt", std::string(100, 'x'));
    expect_run({"--output=old.txt", "-e", "f.txt"}, "", 0);
    EXPECT_EQ(file_hex(dir_ / "old.txt"), to_hex(euc_text()));

    for (const char* output : {"--output=f.txt", "--output=./f.txt"}) {
        SCOPED_TRACE(output);
        const tool_run result = run({"-e", output, "f.txt"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        expect_message_about(result, std::string(output).substr(9));
        EXPECT_EQ(file_hex(dir_ / "f.txt"), to_hex(sjis_text));
    }

    fs::create_directory(dir_ / "folder");
    const tool_run unwritable = run({"-e", "--output=folder", "f.txt"});
    EXPECT_EQ(unwritable.status, 1);
    expect_message_about(unwritable, "folder");

    expect_run({"-e", "--output=none.txt", "missing.txt"}, "", 1);
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"f.txt", "folder", "new.txt", "old.txt"}));
}

// Standard output that is the input file: appended to (>>) or written over from its start
// (1<>), the output would be read again as input, so nothing is written and the run ends
// at once; emptied (>), there is nothing to convert, as before.
TEST_F(cli, standard_output_is_the_input_file)
{
    const struct {
        const char* name;
        int flags;
        int status;
    } rows[] = {
        {">>", O_WRONLY | O_APPEND, 1},
        {"1<>", O_WRONLY, 1},
        {">", O_WRONLY | O_TRUNC, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write_file("f.txt", sjis_text);
        const int out = open((dir_ / "f.txt").c_str(), row.flags);
        ASSERT_GE(out, 0);
        test::tool_options options;
        options.dir = dir_.string();
        options.stdout_fd = out;
        options.patience = std::chrono::seconds(10);
        const tool_run result = test::run_tool({"-u", "f.txt"}, options);
        close(out);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, row.status);
        if (row.status == 0) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(file_hex(dir_ / "f.txt"), "");
        } else {
            expect_message_about(result, "f.txt");
            EXPECT_EQ(file_hex(dir_ / "f.txt"), to_hex(sjis_text));
        }
    }
}

// /dev/stdin reads standard input on every system, in binary mode like any file.
TEST_F(cli, standard_input_from_a_pipe)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string input = sjis_text + from_hex("0D 0A 42 1A 43 0A");  // an empty line, then B before 0x1A
    ASSERT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(ends[1]);
    test::tool_options options;
    options.dir = dir_.string();
    options.stdin_fd = ends[0];
    options.patience = std::chrono::seconds(60);
    const tool_run result = test::run_tool({"-e", "/dev/stdin"}, options);
    close(ends[0]);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(to_hex(result.out), to_hex(euc_text() + lines({"", "B"})));
}

}  // namespace
}  // namespace tavrik
