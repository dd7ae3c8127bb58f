// Runs the built tool as a child process and captures what it writes.
#pragma once

#include <string>
#include <vector>

namespace tavrik::test {

struct tool_run {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
    int status = -1;  // exit status; -1 when the tool did not exit normally
};

// The words that start the tool: $TAVRIK_COMMAND split at spaces when set (e.g. an
// emulator followed by the program), else the tool built next to these tests.
std::vector<std::string> tool_command();

// The argument vector's first element as the tool sees it: $TAVRIK_ARGV0 when set,
// else the last word of the command, which is the program itself.
std::string tool_argv0();

// The line end the tool writes: "\r\n" when $TAVRIK_LINE_END is "crlf", else "\n".
std::string tool_line_end();

// Starts the command with args after it, in directory dir, with no standard input.
tool_run run_tool(const std::vector<std::string>& args, const std::string& dir);

}  // namespace tavrik::test
