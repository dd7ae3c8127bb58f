// fork/exec with a pipe per output stream the test reads, drained together so neither can
// fill up.
#include "run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrik::test {

namespace {

// An unset variable reads as the empty string, so callers need only test for empty; building a
// std::string from getenv's null would be undefined.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Throws, so it belongs on the parent's side of the fork; the child reports its failures with
// _exit(127) instead.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + " failed");
}

// For poll: -1 (no bound) without a deadline, else what is left of it, at least 0.
int milliseconds_left(const std::optional<std::chrono::steady_clock::time_point>& deadline)
{
    if (!deadline)
        return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// Splits TAVRIK_COMMAND at white space with no quoting, so "wrapper tool" gives two words and a
// path with a space in it would be cut. Unset or blank falls back to TAVRIK_EXE.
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

// Without TAVRIK_ARGV0 this is the command's last word: for "wrapper tool" it is "tool".
std::string tool_argv0()
{
    const std::string argv0 = environment("TAVRIK_ARGV0");
    return argv0.empty() ? tool_command().back() : argv0;
}

std::string tool_line_end()
{
    return environment("TAVRIK_LINE_END") == "crlf" ? "\r\n" : "\n";
}

// The result must go to finish_tool, which closes the pipe ends held here and reaps the process.
tool_child start_tool(const std::vector<std::string>& args, const tool_options& options)
{
    std::vector<std::string> words = options.command.empty() ? tool_command() : options.command;
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, which must not change or go away before
    // execvp.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // With stdout_fd given, no output pipe is made and out_pipe stays at -1.
    int out_pipe[2] = {-1, -1}, err_pipe[2];
    check((options.stdout_fd >= 0 || pipe(out_pipe) == 0) && pipe(err_pipe) == 0, "pipe");
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        const int in = options.stdin_fd >= 0 ? options.stdin_fd : open("/dev/null", O_RDONLY);
        const int out = options.stdout_fd >= 0 ? options.stdout_fd : out_pipe[1];
        if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err_pipe[1], 2) < 0)
            _exit(127);
        // The tool holds no other end of the tests' pipes: with the writing end of its own
        // standard input still open in it, it would never see that input end.
        for (int fd = 3; fd < 256; ++fd)
            close(fd);
        // Done before execvp, so a relative command path containing a slash is looked up from
        // options.dir.
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0)
            _exit(127);
        // An ignored signal stays ignored across exec, so the default is set explicitly too,
        // whatever the test process inherited.
        signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        // The order matters: after setuid gives up root, the process could no longer change its
        // groups.
        if (options.as_nobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(127);
        // A negative limit means none; the cast value is then never used. For memory_limit below,
        // 0 means none.
        const rlimit size_limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
        if (options.file_size_limit >= 0 && setrlimit(RLIMIT_FSIZE, &size_limit) != 0)
            _exit(127);
        const rlimit memory{options.memory_limit, options.memory_limit};
        if (options.memory_limit != 0 && setrlimit(RLIMIT_AS, &memory) != 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    tool_child child;
    child.pid = pid;
    if (options.stdout_fd < 0) {
        // The parent must drop its writing ends, or read would never report the end of the
        // streams.
        close(out_pipe[1]);
        child.out = out_pipe[0];
    }
    close(err_pipe[1]);
    child.err = err_pipe[0];
    // Patience counts from just before the fork, so it covers reading and waiting together.
    if (options.patience.count() > 0)
        child.deadline = started + options.patience;
    return child;
}

tool_run finish_tool(tool_child& child)
{
    tool_run run;
    int* streams[2] = {&child.out, &child.err};
    std::string* sinks[2] = {&run.out, &run.err};
    while (child.out >= 0 || child.err >= 0) {
        pollfd ready[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};  // poll skips fd -1
        const int count = poll(ready, 2, milliseconds_left(child.deadline));
        if (count < 0) {
            check(errno == EINTR, "poll");
            continue;
        }
        if (count == 0)
            break;  // out of patience
        for (int i = 0; i < 2; ++i) {
            // A hang-up sets revents though only POLLIN was asked for, so the read below still
            // meets the end of the stream.
            if (*streams[i] < 0 || ready[i].revents == 0)
                continue;
            char block[4096];
            const ssize_t got = read(*streams[i], block, sizeof block);
            if (got > 0) {
                sinks[i]->append(block, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // End of stream or a real error retires the stream; after EINTR it stays open for
                // the next round.
                close(*streams[i]);
                *streams[i] = -1;
            }
        }
    }
    // After a timeout streams may still be open. Closing them first keeps a child from blocking on
    // a full pipe during the wait.
    for (int* fd : streams) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }

    int status = 0;
    for (;;) {
        // With a deadline this polls about every 10 ms, since a child may close its streams and
        // run on; without one it blocks.
        const pid_t done = waitpid(child.pid, &status, child.deadline ? WNOHANG : 0);
        if (done == child.pid)
            break;
        check(done == 0 || errno == EINTR, "waitpid");
        if (done == 0 && milliseconds_left(child.deadline) == 0) {
            kill(child.pid, SIGKILL);
            child.deadline.reset();  // the next wait blocks until the kill has taken
            run.timed_out = true;
        } else if (done == 0) {
            usleep(10000);
        }
    }
    // Exit code 2 gives status 2 and term_signal 0; death by SIGKILL gives -1 and 9.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.term_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

tool_run run_tool(const std::vector<std::string>& args, const tool_options& options)
{
    tool_child child = start_tool(args, options);
    return finish_tool(child);
}

// Only root can switch user, so otherwise this returns false with options untouched.
bool run_as_nobody(tool_options& options, const std::string& bin_dir)
{
    if (geteuid() != 0)
        return false;
    const std::string copy = bin_dir + "/tavrik";
    {
        std::ifstream original(TAVRIK_EXE, std::ios::binary);
        // The temporary stream closes at the end of this statement, so the copy is complete before
        // it is run.
        std::ofstream(copy, std::ios::binary) << original.rdbuf();
    }
    check(chmod(copy.c_str(), 0755) == 0 && chmod(bin_dir.c_str(), 0755) == 0, "chmod");
    options.command = {copy};
    options.as_nobody = true;
    return true;
}

tool_run run_tool(const std::vector<std::string>& args, const std::string& dir)
{
    tool_options options;
    options.dir = dir;
    return run_tool(args, options);
}

}  // namespace tavrik::test
