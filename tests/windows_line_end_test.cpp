// The executable's text-mode input and its line ends, on Linux and under Wine alike.
// TAVRIK_COMMAND (words separated by spaces) starts the tool, TAVRIK_LINE_END ("lf" or
// "crlf") is the expected line end, TAVRIK_ARGV0 the program name the usage text shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

struct run_result {
    int status = -1;  // -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

std::vector<std::string> tool_command()
{
    const char* command = std::getenv("TAVRIK_COMMAND");
    std::istringstream words(command && *command ? command : TAVRIK_EXECUTABLE);
    std::vector<std::string> argv;
    for (std::string word; words >> word;)
        argv.push_back(word);
    return argv;
}

std::string expected_line_end()
{
    const char* name = std::getenv("TAVRIK_LINE_END");
    return name && std::string(name) == "crlf" ? "\r\n" : "\n";
}

std::string expected_program()
{
    const char* name = std::getenv("TAVRIK_ARGV0");
    return name && *name ? name : tool_command().front();
}

// Joins the lines, each followed by the expected line end.
std::string lines(const std::vector<std::string>& text)
{
    std::string joined;
    for (const auto& line : text)
        joined += line + expected_line_end();
    return joined;
}

// Runs the tool in dir with the arguments, stdin from /dev/null, and collects both streams.
run_result run_tool(const std::filesystem::path& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> words = tool_command();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        const int null_input = open("/dev/null", O_RDONLY);
        if (chdir(dir.c_str()) != 0 || null_input < 0 || dup2(null_input, 0) < 0 ||
            dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0)
            _exit(126);
        close(out_pipe[0]);
        close(err_pipe[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result result;
    // Both streams are drained together, so a full pipe never blocks the tool.
    pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char block[4096];
            const ssize_t got = read(streams[i].fd, block, sizeof block);
            if (got > 0) {
                sinks[i]->append(block, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open_streams;
            }
        }
    }
    int wait_status = 0;
    if (child > 0 && waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status))
        result.status = WEXITSTATUS(wait_status);
    return result;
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
    const run_result run = run_tool(dir_, {"crlf.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(to_hex(run.out), to_hex(lines({"a", "bc", "", "d"})));
    EXPECT_EQ(run.err, "");
}

TEST_F(executable_line_end, last_line_without_line_end)
{
    write_file("last.txt", from_hex("61 0A 62 0D"));
    const run_result run = run_tool(dir_, {"last.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(to_hex(run.out), to_hex(lines({"a", "b"})));
}

TEST_F(executable_line_end, converted_lines)
{
    // 亜 and half-width ｱ, which is widened to ア
    write_file("sjis.txt", from_hex("88 9F B1 0D 0A"));
    const run_result sjis = run_tool(dir_, {"sjis.txt"});
    EXPECT_EQ(sjis.status, 0);
    EXPECT_EQ(to_hex(sjis.out), to_hex(lines({from_hex("88 9F 83 41")})));

    const run_result euc = run_tool(dir_, {"-e", "sjis.txt"});
    EXPECT_EQ(euc.status, 0);
    EXPECT_EQ(to_hex(euc.out), to_hex(lines({from_hex("B0 A1 A5 A2")})));
}

TEST_F(executable_line_end, usage_text)
{
    const std::string usage = lines({
        "USAGE:  " + expected_program() + " -[flags] filename",
        "Flags:",
        "  j,s,e   Output code is JIS 7 bit, Shift JIS (DEFAULT), AT&T JIS (EUC)",
        "  J,S,E   Input assumption is JIS 7 bit, Shift JIS, AT&T JIS (EUC)",
        "  v       Show this usage",
    });
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-ev", "x"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const run_result run = run_tool(dir_, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, usage);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(executable_line_end, unknown_option_message)
{
    write_file("a.txt", "a\n");
    const run_result run = run_tool(dir_, {"-x", "a.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(to_hex(run.err), to_hex(lines({"Unknown option: x"})));
}

TEST_F(executable_line_end, unopened_file)
{
    write_file("a.txt", "a\n");
    // the name goes to the platform as it is: no wildcard expansion
    for (const char* name : {"missing.txt", "*.txt"}) {
        SCOPED_TRACE(name);
        const run_result run = run_tool(dir_, {name});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    const run_result no_name = run_tool(dir_, {"-e"});
    EXPECT_EQ(no_name.status, 1);
    EXPECT_EQ(no_name.out, "");
}

}  // namespace
}  // namespace tavrik
