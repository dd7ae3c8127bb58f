// The executable on the example files and the broken fixture, every output code with every
// input assumption, compared byte for byte with expected files made without the tool.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_support.h"

namespace {

using tavrik::test::run_tool;
using tavrik::test::to_hex;
using tavrik::test::tool_run;

const std::string source_dir = TAVRIK_SOURCE_DIR;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected bytes with the line end that the tool under test writes.
std::string with_line_end(const std::string& lf_text)
{
    std::string text;
    for (const char c : lf_text) {
        if (c == '\n')
            text += tavrik::test::tool_line_end();
        else
            text += c;
    }
    return text;
}

struct matrix_file {
    const char* input;          // below the source directory
    const char* expected_stem;  // tests/data/expected/<stem>-<output>[<assumption>].txt
    bool by_assumption;         // whether the expected bytes depend on the assumption
    const char* outputs;        // the output letters it has expected files for
};

const matrix_file matrix_files[] = {
    {"examples/sjis.txt", "text", false, "jseu"},
    {"examples/euc.txt", "text", false, "jseu"},
    {"examples/jis.txt", "text", false, "jseu"},
    {"examples/mixed.txt", "mixed", false, "jseu"},
    {"examples/mixed4.txt", "mixed4", false, "jseu"},
    {"tests/data/broken.txt", "broken", true, "jse"},
};

TEST(matrix_exec, every_output_with_every_assumption)
{
    for (const matrix_file& file : matrix_files) {
        for (const char output : std::string(file.outputs)) {
            for (const char assumption : {'J', 'S', 'E'}) {
                const std::string options = {'-', output, assumption};
                SCOPED_TRACE(options + " " + file.input);
                std::string expected_path = source_dir + "/tests/data/expected/" + file.expected_stem + "-" + output;
                if (file.by_assumption)
                    expected_path += assumption;
                const tool_run run = run_tool({options, source_dir + "/" + file.input}, source_dir);
                EXPECT_EQ(run.status, 0) << "standard error: " << run.err;
                EXPECT_EQ(to_hex(run.out), to_hex(with_line_end(read_file(expected_path + ".txt"))));
            }
        }
    }
}

// A JIS file whose only escapes are ESC $ B and ESC ( B, without control bytes or
// half-width katakana, comes back byte for byte.
TEST(matrix_exec, plain_jis_comes_back_unchanged)
{
    const std::string path = source_dir + "/examples/jis.txt";
    const tool_run run = run_tool({"-j", path}, source_dir);
    EXPECT_EQ(run.status, 0) << "standard error: " << run.err;
    EXPECT_EQ(to_hex(run.out), to_hex(with_line_end(read_file(path))));
}

}  // namespace
