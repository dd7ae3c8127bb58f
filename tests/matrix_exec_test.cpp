// The executable on the example files and the broken fixture, every output code with every
// input assumption, compared byte for byte with expected files made without the tool.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

using tavrik::test::to_hex;

const std::string source_dir = TAVRIK_SOURCE_DIR;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tool's command words: TAVRIK_COMMAND split at spaces (e.g. a wrapper and a program),
// else the program that this build made.
std::vector<std::string> tool_command()
{
    const char* command = std::getenv("TAVRIK_COMMAND");
    if (command == nullptr || *command == '\0')
        return {TAVRIK_EXECUTABLE};
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;)
        words.push_back(word);
    return words;
}

// The expected bytes with the line end that the tool under test writes.
std::string with_line_end(const std::string& lf_text)
{
    const char* line_end = std::getenv("TAVRIK_LINE_END");
    if (line_end == nullptr || std::string(line_end) != "crlf")
        return lf_text;
    std::string text;
    for (const char c : lf_text) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

struct run_result {
    std::string output;
    int status = -1;
};

// Runs the tool with the extra arguments and collects its standard output.
run_result run_tool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = tool_command();
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    run_result result;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, static_cast<std::size_t>(n));
        int wait_status = 0;
        if (waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status))
            result.status = WEXITSTATUS(wait_status);
    }
    close(pipe_ends[0]);
    return result;
}

struct matrix_file {
    const char* input;          // below the source directory
    const char* expected_stem;  // tests/data/expected/<stem>-<output>[<assumption>].txt
    bool by_assumption;         // whether the expected bytes depend on the assumption
};

const matrix_file matrix_files[] = {
    {"examples/sjis.txt", "text", false},
    {"examples/euc.txt", "text", false},
    {"examples/jis.txt", "text", false},
    {"examples/mixed.txt", "mixed", false},
    {"tests/data/broken.txt", "broken", true},
};

TEST(matrix_exec, every_output_with_every_assumption)
{
    for (const matrix_file& file : matrix_files) {
        for (const char output : {'j', 's', 'e'}) {
            for (const char assumption : {'J', 'S', 'E'}) {
                const std::string options = {'-', output, assumption};
                SCOPED_TRACE(options + " " + file.input);
                std::string expected_path = source_dir + "/tests/data/expected/" + file.expected_stem + "-" + output;
                if (file.by_assumption)
                    expected_path += assumption;
                const run_result run = run_tool({options, source_dir + "/" + file.input});
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(to_hex(run.output), to_hex(with_line_end(read_file(expected_path + ".txt"))));
            }
        }
    }
}

// A JIS file whose only escapes are ESC $ B and ESC ( B, without control bytes or
// half-width katakana, comes back byte for byte.
TEST(matrix_exec, plain_jis_comes_back_unchanged)
{
    const std::string path = source_dir + "/examples/jis.txt";
    const run_result run = run_tool({"-j", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(to_hex(run.output), to_hex(with_line_end(read_file(path))));
}

}  // namespace
