// Runs the built tool as a child process and captures what it writes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavrik::test {

struct tool_run {
    std::string out;         // standard output, byte for byte, when it was a pipe of the run
    std::string err;         // standard error
    int status = -1;         // exit status; -1 when the tool did not exit normally
    int term_signal = 0;     // the signal that ended it; 0 when it exited
    bool timed_out = false;  // killed when its patience ran out
};

// How to start the tool; the defaults are those of run_tool(args, dir).
struct tool_options {
    std::string dir;                   // working directory; empty: the tests' own
    std::vector<std::string> command;  // the words before the arguments; empty: tool_command()
    int stdin_fd = -1;                 // -1: /dev/null
    int stdout_fd = -1;                // -1: a pipe read into tool_run::out
    bool ignore_sigpipe = false;       // SIGPIPE ignored in the tool, else its default action
    bool as_nobody = false;            // user and group 65534 from before the exec; needs root
    long long file_size_limit = -1;    // the tool's largest file in bytes; -1: the tests' own
    std::size_t memory_limit = 0;      // bytes of address space the tool may have; 0: no bound
    std::chrono::seconds patience{0};  // the tool is killed after this long; 0: no bound
};

// A started tool: its process, and the read ends of its output pipes (-1 when not a pipe).
struct tool_child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

// The words that start the tool: $TAVRIK_COMMAND split at spaces when set (e.g. an
// emulator followed by the program), else the tool built next to these tests.
std::vector<std::string> tool_command();

// The argument vector's first element as the tool sees it: $TAVRIK_ARGV0 when set,
// else the last word of the command, which is the program itself.
std::string tool_argv0();

// The line end the tool writes: "\r\n" when $TAVRIK_LINE_END is "crlf", else "\n".
std::string tool_line_end();

// Starts the command with args after it. Exit status 127 when the child could not set
// itself up or run the command.
tool_child start_tool(const std::vector<std::string>& args, const tool_options& options);

// Reads the output pipes until both close, then reaps the tool; kills it once the
// patience is out.
tool_run finish_tool(tool_child& child);

tool_run run_tool(const std::vector<std::string>& args, const tool_options& options);

// When the tests run as root, whom no permission stops: sets the options to run the tool
// as nobody, from a copy in bin_dir that nobody can run, and makes bin_dir reachable for
// nobody (the directories above it must be too). Returns whether it did; the run then
// ends with status 127 when nobody cannot start the copy.
bool run_as_nobody(tool_options& options, const std::string& bin_dir);

// Starts the command with args after it, in directory dir, with no standard input.
tool_run run_tool(const std::vector<std::string>& args, const std::string& dir);

}  // namespace tavrik::test
