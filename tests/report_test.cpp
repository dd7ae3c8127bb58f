// The report (--report, --report=FILE), --check and --replace, through the executable: a
// small file with each class of line at a known line, files strewn with broken bytes, and
// the counts and the replaced output held to the reference loop's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "detect/detect_code.h"
#include "reference/plain_writers.h"
#include "run_tool.h"
#include "test_files.h"
#include "test_support.h"
#include "tool_dir.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::read_file;
using test::run_tool;
using test::to_hex;
using test::tool_run;

namespace fs = std::filesystem;

std::string with_line_ends(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + test::tool_line_end();
    return text;
}

// One line of the fixture: its bytes, the code column of its row (empty: plain ASCII, no
// row), its broken bytes, and its characters with no code written as -s, -e, -j, -u.
struct fixture_line {
    const char* hex;
    const char* code;
    int broken;
    int no_code[4];
};

const fixture_line fixture[] = {
    {"61 62 63", "", 0, {0, 0, 0, 0}},                           // 1 abc
    {"82 A0 82 A2", "Shift JIS", 0, {0, 0, 0, 0}},                // 2 あい
    {"A4 A2 A4 A4", "EUC-JP", 0, {0, 0, 0, 0}},                   // 3 あい
    {"1B 24 42 30 21 1B 28 42", "JIS", 0, {0, 0, 0, 0}},          // 4 亜
    {"E0 A1", "undecided (Shift JIS)", 0, {0, 0, 0, 0}},          // 5 a pair both codes allow
    {"E3 81 82", "UTF-8", 0, {0, 0, 0, 0}},                       // 6 あ (after it, E0 A1 would be UTF-8 cut short)
    {"78 01 79", "not text", 0, {0, 0, 0, 0}},                    // 7 x, a control, y
    {"82 A0 FF", "Shift JIS", 1, {0, 0, 0, 0}},                   // 8 あ, FF alone
    {"E3 81 82 E3 81", "UTF-8", 2, {0, 0, 0, 0}},                 // 9 あ, あ cut short
    {"B0 A1 8F B0 A1", "EUC-JP", 0, {1, 0, 0, 0}},                // 10 亜, JIS X 0212: none in Shift JIS
    {"F0 40 82 A0", "Shift JIS", 0, {0, 1, 1, 0}},                // 11 user-defined, あ
    {"E3 81 82 F0 9F 98 80", "UTF-8", 0, {1, 1, 1, 0}},           // 12 あ, U+1F600: no JIS code
    {"1B 24 42 30 21 30", "JIS", 1, {0, 0, 0, 0}},                // 13 亜, a kanji byte alone
    {"1B 24 42 30 21 1B 28 42 80", "JIS", 1, {0, 0, 0, 0}},       // 14 亜, 80 outside a kana run
    {"E3 81 82 EF BF BD", "UTF-8", 0, {1, 1, 1, 0}},              // 15 あ, U+FFFD
    {"61 0D 62", "", 0, {0, 0, 0, 0}},                            // 16 a, a lone CR, b
    {"65 6E 64 1A 61 66 74 65 72", "", 0, {0, 0, 0, 0}},          // 17 end, 0x1A, after
};

std::string fixture_bytes()
{
    std::string bytes;
    for (const fixture_line& line : fixture)
        bytes += from_hex(line.hex) + "\n";
    return bytes;
}

class report : public test::tool_dir_test {};

// Each class at its known line, through each output: the summary and the rows whole, and
// the output the same as without --report.
TEST_F(report, summary_and_rows_of_each_class)
{
    write_file("fixture", fixture_bytes());
    const std::string lines = "tavrik: 17 lines: 3 ASCII, 3 Shift JIS, 2 EUC-JP, 3 JIS, 4 UTF-8, 1 undecided (read as "
                              "Shift JIS), 1 not text";
    const std::string broken = "tavrik: 5 broken bytes passed through in 4 lines: 8, 9, 13, 14";
    const std::string dropped[] = {"tavrik: the input ended at a 0x1A byte in line 17, with 6 bytes after it not read",
                                   "tavrik: 1 0x0D byte that stood before no 0x0A dropped"};
    struct output_case {
        const char* flag;
        const char* no_code;  // the summary's line of characters with no code, if any
    };
    const output_case outputs[] = {
        {"-s", "tavrik: 3 characters with no code in Shift JIS, in 3 lines: 10, 12, 15"},
        {"-e", "tavrik: 3 characters with no code in EUC-JP, in 3 lines: 11, 12, 15"},
        {"-j", "tavrik: 3 characters with no code in JIS, in 3 lines: 11, 12, 15"},
        {"-u", nullptr},
    };
    for (std::size_t o = 0; o < std::size(outputs); ++o) {
        SCOPED_TRACE(outputs[o].flag);
        std::vector<std::string> summary = {lines, broken};
        if (outputs[o].no_code != nullptr)
            summary.emplace_back(outputs[o].no_code);
        summary.insert(summary.end(), std::begin(dropped), std::end(dropped));
        std::vector<std::string> rows = {"line\tcode\tbroken bytes\tcharacters with no code"};
        for (std::size_t i = 0; i < std::size(fixture); ++i) {
            if (*fixture[i].code != '\0')
                rows.push_back(std::to_string(i + 1) + "\t" + fixture[i].code + "\t" + std::to_string(fixture[i].broken) +
                               "\t" + std::to_string(fixture[i].no_code[o]));
        }
        const tool_run plain = run({outputs[o].flag, "fixture"});
        const tool_run reported = run({"--report=rows.tsv", outputs[o].flag, "fixture"});
        EXPECT_EQ(reported.err, with_line_ends(summary));
        EXPECT_EQ(read_file(dir_ / "rows.tsv"), with_line_ends(rows));
        EXPECT_EQ(to_hex(reported.out), to_hex(plain.out));
        EXPECT_EQ(reported.status, 0);
        const tool_run summary_only = run({outputs[o].flag, "fixture", "--report"});
        EXPECT_EQ(summary_only.err, with_line_ends(summary));
        EXPECT_EQ(to_hex(summary_only.out), to_hex(plain.out));
    }
    // The undecided line names the code assumed; with --replace the broken bytes are replaced.
    const tool_run assumed = run({"--report", "-uE", "--replace", "fixture"});
    EXPECT_EQ(assumed.err, with_line_ends({"tavrik: 17 lines: 3 ASCII, 3 Shift JIS, 2 EUC-JP, 3 JIS, 4 UTF-8, 1 undecided "
                                           "(read as EUC-JP), 1 not text",
                                           "tavrik: 5 broken bytes replaced in 4 lines: 8, 9, 13, 14", dropped[0],
                                           dropped[1]}));
}

// At most ten line numbers to a row, then how many more; one line is "line".
TEST_F(report, lists_end_after_ten_lines)
{
    std::string bytes;
    for (int i = 0; i < 12; ++i)
        bytes += from_hex("82 A0 FF 0A");
    bytes += from_hex("B0 A1 8F B0 A1 0A");
    write_file("f", bytes);
    const tool_run result = run({"--report", "f"});
    EXPECT_EQ(result.err, with_line_ends({"tavrik: 13 lines: 12 Shift JIS, 1 EUC-JP",
                                          "tavrik: 12 broken bytes passed through in 12 lines: 1, 2, 3, 4, 5, 6, 7, 8, "
                                          "9, 10 and 2 more",
                                          "tavrik: 1 character with no code in Shift JIS, in 1 line: 13"}));
    write_file("empty", "");
    EXPECT_EQ(run({"--report", "empty"}).err, with_line_ends({"tavrik: 0 lines"}));
}

// With --in-place each file named gets a summary of its own, each line naming it.
TEST_F(report, in_place_summaries_name_their_files)
{
    write_file("a", from_hex("82 A0 0A"));
    write_file("b", from_hex("61 FF 0A"));
    const tool_run result = run({"--report", "--in-place", "-u", "a", "b"});
    EXPECT_EQ(result.err, with_line_ends({"tavrik: a: 1 line: 1 Shift JIS", "tavrik: b: 1 line: 1 undecided (read as Shift JIS)",
                                          "tavrik: b: 1 broken byte passed through in 1 line: 1"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(to_hex(read_file(dir_ / "a")), to_hex(from_hex("E3 81 82") + test::tool_line_end()));
    const tool_run rows = run({"--report=rows", "--in-place", "a"});
    EXPECT_EQ(rows.err, with_line_ends({"tavrik: --report=FILE and --in-place cannot be given together"}));
    EXPECT_EQ(rows.status, 1);
}

// --check writes nothing, gives the summary, and ends with 0 when clean, 2 when not: broken
// bytes, characters with no code in the output chosen, or input left after a 0x1A.
TEST_F(report, check_status)
{
    struct check_case {
        const char* hex;
        const char* flag;
        int status;
    };
    const check_case cases[] = {
        {"61 0A 82 A0 0A", "-u", 0},        // a, あ
        {"61 0D 0A 82 A0 0D 0A", "-e", 0},  // CR LF line ends
        {"82 A0 FF 0A", "-u", 2},           // FF alone
        {"B0 A1 8F B0 A1 0A", "-e", 0},     // JIS X 0212 has a code in EUC-JP
        {"B0 A1 8F B0 A1 0A", "-s", 2},     // but none in Shift JIS
        {"61 1A 62 0A", "-u", 2},           // the input ends at the 0x1A
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(std::string(c.hex) + " " + c.flag);
        write_file("f", from_hex(c.hex));
        const tool_run checked = run({"--check", c.flag, "f"});
        EXPECT_EQ(checked.out, "");
        EXPECT_EQ(checked.status, c.status);
        EXPECT_EQ(checked.err, run({"--report", c.flag, "f"}).err);
    }
    // A file that cannot be read fails as ever, with status 1.
    EXPECT_EQ(run({"--check", "missing"}).status, 1);
    const tool_run with_output = run({"--check", "--output=o", "f"});
    EXPECT_EQ(with_output.err, with_line_ends({"tavrik: --check and --output cannot be given together"}));
    EXPECT_EQ(with_output.status, 1);
}

// --report=FILE that cannot be written, or is the input, the output or standard output: a
// message naming it, status 1, and nothing converted.
TEST_F(report, report_file_that_cannot_be_written)
{
    write_file("f", from_hex("82 A0 0A"));
    const tool_run missing_dir = run({"--report=no/rows", "-u", "f"});
    // The system's reason follows, in its own words.
    EXPECT_TRUE(missing_dir.err.starts_with("tavrik: no/rows: cannot be opened: ")) << missing_dir.err;
    EXPECT_EQ(missing_dir.out, "");
    EXPECT_EQ(missing_dir.status, 1);
    const tool_run input = run({"--report=f", "-u", "f"});
    EXPECT_EQ(input.err, with_line_ends({"tavrik: f: is the input file"}));
    EXPECT_EQ(input.out, "");
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(to_hex(read_file(dir_ / "f")), "82 A0 0A");
    // Nor may the rows mix with the output, named or standard output.
    const tool_run output = run({"--report=o", "--output=./o", "f"});
    EXPECT_EQ(output.err, with_line_ends({"tavrik: o: is the output file"}));
    EXPECT_EQ(output.status, 1);
    test::tool_options to_rows;
    to_rows.dir = dir_.string();
    to_rows.stdout_fd = open((dir_ / "rows").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(to_rows.stdout_fd, 0);
    const tool_run standard_output = run_tool({"--report=rows", "f"}, to_rows);
    close(to_rows.stdout_fd);
    EXPECT_EQ(standard_output.err, with_line_ends({"tavrik: rows: is standard output"}));
    EXPECT_EQ(standard_output.status, 1);
    EXPECT_EQ(read_file(dir_ / "rows"), "");
    if (getuid() != 0) {  // root writes where no permission allows it
        fs::create_directory(dir_ / "locked");
        fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const tool_run locked = run({"--report=locked/rows", "f"});
        EXPECT_TRUE(locked.err.starts_with("tavrik: locked/rows: cannot be opened: ")) << locked.err;
        EXPECT_EQ(locked.status, 1);
    }
}

// Files strewn with broken bytes, as the noisy pieces are, from every input code.
std::string noisy(const std::string& clean, std::uint32_t seed)
{
    std::string bytes = clean;
    std::mt19937 random(seed);
    const std::string strewn = from_hex("80 8E 8F A0 C2 E3 EF FD FF 1B 0E 0F 00");
    for (std::size_t i = 0; i < bytes.size() / 50; ++i)
        bytes[random() % bytes.size()] = strewn[random() % strewn.size()];
    return bytes;
}

// The shipped text files, each many times over, so that lines of one code come in runs.
std::string shipped_text()
{
    std::string text;
    for (const char* name : {"examples/sjis.txt", "examples/euc.txt", "examples/jis.txt", "examples/mixed4.txt",
                             "tests/data/mixed.utf8.txt", "tests/data/text.utf8.txt", "tests/data/sjis_sample.txt",
                             "tests/data/ibm_to_nec_cp932.txt", "tests/data/broken.txt"}) {
        const std::string file = read_file(fs::path(TAVRIK_SOURCE_DIR) / name);
        for (int i = 0; i < 40; ++i)
            text += file;
    }
    return text;
}

// UTF-8 text in long runs, each with one line that holds a fault or a byte that the count
// of a whole run must not pass over: no JIS code, none in Shift JIS (JIS X 0212), none in
// EUC-JP and JIS (user-defined), U+FFFD, '?' and its full-width form, a character cut
// short, a broken byte, a TAB, a control, a CR LF, half-width katakana with a sound mark.
std::string utf8_runs_text()
{
    const char* const odd_lines[] = {
        "E3 81 82 F0 9F 98 80", "E4 B8 82 E3 81 82", "EE 80 80", "E3 81 82 EF BF BD", "3F E3 81 82 3F",
        "EF BC 9F E3 81 82", "E3 81 82 E3 81", "E3 81 82 80 61", "61 09 E3 81 82", "E3 81 82 0D",
        "E3 81 82 01", "EF BD B6 EF BE 9E", "E3 81 82 E4 B8 82 EE 80 80 3F",
    };
    const std::string file = read_file(fs::path(TAVRIK_SOURCE_DIR) / "tests/data/text.utf8.txt");
    std::string text;
    for (const char* odd : odd_lines) {
        for (int i = 0; i < 160; ++i)  // more than a run takes, so that most hold one odd line
            text += file;
        text += from_hex(odd) + "\n";
    }
    return text;
}

// The lines of the input as the text-mode rules cut it, stated on their own.
std::vector<std::string> text_mode_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (const char c : bytes.substr(0, bytes.find('\x1A'))) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

// --replace -u makes valid UTF-8 of any input, as a strict decoder (Python's) reads it,
// with the line count kept.
TEST_F(report, replaced_utf8_output_is_valid)
{
    if (std::system("python3 -c 1 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        const std::string input = noisy(shipped_text(), seed);
        write_file("noisy", input);
        test::tool_options options;
        options.dir = dir_.string();
        options.stdout_fd = open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(options.stdout_fd, 0);
        EXPECT_EQ(run_tool({"--replace", "-u", "noisy"}, options).status, 0);
        close(options.stdout_fd);
        const tool_run decoded =
            run_tool({"-c", "import sys; t = open(sys.argv[1], 'rb').read().decode('utf-8', 'strict'); "
                            "print(t.count('\\n'))",
                      (dir_ / "out").string()},
                     test::tool_options{dir_.string(), {"python3"}});
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_EQ(decoded.out, std::to_string(text_mode_lines(input).size()) + "\n");
    }
}

// The rows and the replaced output of random and shipped files, at the level the tests run
// at, are those the reference loop gives line by line.
TEST_F(report, counts_are_the_reference_loops)
{
    std::mt19937 random(31);
    std::string random_bytes;
    const std::string common = from_hex("0A 0A 0D 1B 24 42 28 0E 0F 82 A0 A4 A2 E3 81 8E 8F FF 30 21");
    for (int i = 0; i < 200000; ++i)
        random_bytes += random() % 2 ? common[random() % common.size()] : static_cast<char>(random() % 256);
    std::replace(random_bytes.begin(), random_bytes.end(), '\x1A', 'z');
    const std::string inputs[] = {random_bytes, noisy(shipped_text(), 7), shipped_text(), utf8_runs_text()};
    const char* names[] = {"JIS", "Shift JIS", "EUC-JP", "UTF-8"};
    const text_code outputs[] = {code_jis, code_sjis, code_euc, code_utf8};
    const char* flags[] = {"-j", "-s", "-e", "-u"};
    for (const std::string& input : inputs) {
        write_file("in", input);
        const std::vector<std::string> lines = text_mode_lines(input);
        for (std::size_t o = 0; o < std::size(outputs); ++o) {
            SCOPED_TRACE(flags[o]);
            std::vector<std::string> rows = {"line\tcode\tbroken bytes\tcharacters with no code"};
            std::string replaced;
            line_context context;  // each line read as the lines before leave it
            for (std::size_t i = 0; i < lines.size(); ++i) {
                plain_faults faults;
                const text_code detected = context.read(judge_line(lines[i]));
                replaced += plain_convert_detected(lines[i], detected, outputs[o], code_sjis, true, faults) +
                            test::tool_line_end();
                if (detected == code_ascii)
                    continue;
                const std::string code = detected == code_undecided ? "undecided (Shift JIS)"
                                         : detected == code_not_text ? "not text"
                                                                     : names[detected - code_jis];
                rows.push_back(std::to_string(i + 1) + "\t" + code + "\t" + std::to_string(faults.broken) + "\t" +
                               std::to_string(faults.no_code));
            }
            const tool_run result = run({"--report=rows", "--replace", flags[o], "in"});
            EXPECT_EQ(result.status, 0);
            const std::string got = read_file(dir_ / "rows");
            const std::string expected = with_line_ends(rows);
            const std::size_t differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
            EXPECT_TRUE(got == expected) << "the rows differ from the reference's from here on:\n"
                                         << got.substr(differ - std::min<std::size_t>(differ, 40), 120) << "\nexpected:\n"
                                         << expected.substr(differ - std::min<std::size_t>(differ, 40), 120);
            EXPECT_TRUE(result.out == replaced) << "the replaced output differs from the reference's";
            // Without rows the lines of runs are counted a run at a time, to the same summary,
            // with broken bytes replaced or passed through.
            EXPECT_EQ(run({"--report", "--replace", flags[o], "in"}).err, result.err);
            EXPECT_EQ(run({"--report", flags[o], "in"}).err, run({"--report=rows", flags[o], "in"}).err);
        }
    }
}

}  // namespace
}  // namespace tavrik
