// fork/exec with one pipe per output stream, drained together so neither can fill up.
#include "run_tool.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrik::test {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

std::vector<std::string> tool_command()
{
    std::vector<std::string> words;
    std::istringstream command(environment("TAVRIK_COMMAND"));
    for (std::string word; command >> word;)
        words.push_back(word);
    if (words.empty())
        words.push_back(TAVRIK_EXE);
    return words;
}

std::string tool_argv0()
{
    const std::string argv0 = environment("TAVRIK_ARGV0");
    return argv0.empty() ? tool_command().back() : argv0;
}

std::string tool_line_end()
{
    return environment("TAVRIK_LINE_END") == "crlf" ? "\r\n" : "\n";
}

tool_run run_tool(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> words = tool_command();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    check(pipe(out_pipe) == 0 && pipe(err_pipe) == 0, "pipe");
    const pid_t child = fork();
    check(child >= 0, "fork");
    if (child == 0) {
        const int no_input = open("/dev/null", O_RDONLY);
        if (no_input < 0 || dup2(no_input, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(127);
        close(out_pipe[0]);
        close(err_pipe[0]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    tool_run run;
    pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(streams, 2, -1) < 0) {
            check(errno == EINTR, "poll");
            continue;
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
                streams[i].fd = -1;  // poll ignores it from now on
                --open_streams;
            }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        check(errno == EINTR, "waitpid");
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace tavrik::test
