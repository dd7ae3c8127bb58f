// The built executable on the paths where the outside world fails it: files it cannot
// read, standard output that refuses bytes or has gone away, and input that trickles in.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;
using clock_type = std::chrono::steady_clock;

// Bounds every wait, so a hang fails the test instead of stalling the suite.
constexpr auto patience = std::chrono::seconds(20);
constexpr int exec_failed = 127;

struct child_options {
    std::string program = TAVRIK_EXE;
    int stdin_fd = -1;    // -1: /dev/null
    int stdout_fd = -1;   // -1: a pipe read back by the test
    bool ignore_sigpipe = false;
    bool as_nobody = false;
};

struct child {
    pid_t pid = -1;
    int out = -1;  // read end of the stdout pipe, when the test reads it
    int err = -1;
};

struct outcome {
    bool finished = false;  // false: killed after the bounded wait
    int status = 0;
    std::string out;
    std::string err;
};

void close_if_open(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

child start(const std::vector<std::string>& args, const child_options& opt = {})
{
    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    if (opt.stdout_fd < 0 && pipe(out_pipe) != 0)
        std::abort();
    if (pipe(err_pipe) != 0)
        std::abort();
    std::vector<char*> argv;
    std::string program = opt.program;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = opt.stdin_fd >= 0 ? opt.stdin_fd : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(opt.stdout_fd >= 0 ? opt.stdout_fd : out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd = 3; fd < 256; ++fd)
            close(fd);
        signal(SIGPIPE, opt.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        if (opt.as_nobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(exec_failed);
        execv(argv[0], argv.data());
        _exit(exec_failed);
    }
    child c;
    c.pid = pid;
    if (opt.stdout_fd < 0) {
        close(out_pipe[1]);
        c.out = out_pipe[0];
    }
    close(err_pipe[1]);
    c.err = err_pipe[0];
    return c;
}

int remaining_ms(clock_type::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads whatever the child writes until both pipes close, then reaps it.
outcome finish(child& c)
{
    outcome result;
    const auto deadline = clock_type::now() + patience;
    while (c.out >= 0 || c.err >= 0) {
        pollfd fds[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
        if (poll(fds, 2, remaining_ms(deadline)) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? c.out : c.err;
            if (fd < 0 || fds[i].revents == 0)
                continue;
            char block[4096];
            const ssize_t n = read(fd, block, sizeof block);
            if (n <= 0)
                close_if_open(fd);
            else
                (i == 0 ? result.out : result.err).append(block, static_cast<std::size_t>(n));
        }
    }
    close_if_open(c.out);
    close_if_open(c.err);
    while (clock_type::now() < deadline) {
        const pid_t done = waitpid(c.pid, &result.status, WNOHANG);
        if (done == c.pid) {
            result.finished = true;
            return result;
        }
        usleep(10000);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &result.status, 0);
    return result;
}

outcome run(const std::vector<std::string>& args, const child_options& opt = {})
{
    child c = start(args, opt);
    return finish(c);
}

bool exited_with(const outcome& r, int status)
{
    return r.finished && WIFEXITED(r.status) && WEXITSTATUS(r.status) == status;
}

// One output line from the child, or what arrived before the bounded wait ran out.
std::string next_line(int fd, std::string& pending)
{
    const auto deadline = clock_type::now() + patience;
    for (;;) {
        const auto end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            return line;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, remaining_ms(deadline)) <= 0)
            return "timed out after: " + to_hex(pending);
        char block[4096];
        const ssize_t n = read(fd, block, sizeof block);
        if (n <= 0)
            return "stream ended after: " + to_hex(pending);
        pending.append(block, static_cast<std::size_t>(n));
    }
}

class failure_paths : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/tavrik-failure-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }

    void TearDown() override
    {
        for (const std::string& path : made_)
            unlink(path.c_str());
        rmdir(dir_.c_str());
    }

    std::string make_file(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        made_.push_back(path);
        return path;
    }

    std::string make_fifo(const std::string& name)
    {
        const std::string path = dir_ + "/" + name;
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        made_.push_back(path);
        return path;
    }

    // Several megabytes of Shift JIS lines: far more than any output block.
    std::string big_text()
    {
        std::string line = from_hex("88 9F 82 A0 B6 DE 41 0A");  // 亜 あ ｶﾞ A
        std::string text;
        while (text.size() < 4 * 1024 * 1024)
            text += line;
        return text;
    }

    std::string dir_;
    std::vector<std::string> made_;
};

// files that cannot be opened or read: status 1, nothing written anywhere
TEST_F(failure_paths, unopenable_input)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
    } rows[] = {
        {"missing file", {dir_ + "/missing.txt"}},
        {"missing file, EUC-JP output", {"-e", dir_ + "/missing.txt"}},
        {"empty name", {""}},
        {"no name", {"-j"}},
        {"a directory", {dir_}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const outcome r = run(row.args);
        EXPECT_TRUE(exited_with(r, 1)) << "status " << r.status;
        EXPECT_EQ(to_hex(r.out), "");
        EXPECT_EQ(to_hex(r.err), "");
    }
}

TEST_F(failure_paths, unreadable_file)
{
    const std::string path = make_file("unreadable.txt", from_hex("88 9F 0A"));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // root reads any file, so the child gives up root for nobody before it runs tavrik,
    // from a copy that nobody can reach wherever the build tree lies
    child_options opt;
    opt.as_nobody = geteuid() == 0;
    if (opt.as_nobody) {
        opt.program = dir_ + "/tavrik";
        std::ifstream original(TAVRIK_EXE, std::ios::binary);
        std::ofstream(opt.program, std::ios::binary) << original.rdbuf();
        made_.push_back(opt.program);
        ASSERT_EQ(chmod(opt.program.c_str(), 0755), 0);
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    }
    const outcome r = run({path}, opt);
    if (opt.as_nobody && exited_with(r, exec_failed))
        GTEST_SKIP() << "running as root, and nobody cannot run a copy of " << TAVRIK_EXE;
    EXPECT_TRUE(exited_with(r, 1)) << "status " << r.status;
    EXPECT_EQ(to_hex(r.out), "");
    EXPECT_EQ(to_hex(r.err), "");
}

// standard output that refuses the bytes
TEST_F(failure_paths, stdout_is_dev_full)
{
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"one line", from_hex("88 9F 0A")},
        {"megabytes", big_text()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        child_options opt;
        opt.stdout_fd = full;
        const outcome r = run({"-e", make_file("full.txt", row.text)}, opt);
        EXPECT_TRUE(exited_with(r, 1)) << "status " << r.status;
        EXPECT_EQ(to_hex(r.err), "");
    }
    close(full);
}

// standard output whose reader is gone: SIGPIPE by default, status 1 where it is ignored
TEST_F(failure_paths, stdout_is_a_closed_pipe)
{
    const std::string path = make_file("big.txt", big_text());
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "SIGPIPE ignored" : "SIGPIPE default");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        child_options opt;
        opt.stdout_fd = ends[1];
        opt.ignore_sigpipe = ignore;
        child c = start({"-j", path}, opt);
        close(ends[1]);
        const outcome r = finish(c);
        ASSERT_TRUE(r.finished);
        if (ignore)
            EXPECT_TRUE(exited_with(r, 1)) << "status " << r.status;
        else
            EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGPIPE) << "status " << r.status;
        EXPECT_EQ(to_hex(r.err), "");
    }
}

// Lines written one at a time, each only after the line before it came out converted.
struct slow_line {
    const char* input;
    const char* output;  // with option e
};

const slow_line slow_lines[] = {
    {"88 9F 0A", "B0 A1 0A"},                          // 亜, Shift JIS
    {"88 9F B6 DE 0D 0A", "B0 A1 A5 AC 0A"},           // 亜ｶﾞ with CR LF
    {"1B 24 42 30 21 1B 28 42 0A", "B0 A1 0A"},        // 亜, JIS
    {"61 62 63 0A", "61 62 63 0A"},                    // abc
};

void feed_slowly(int producer, child& c)
{
    std::string pending;
    for (const slow_line& row : slow_lines) {
        SCOPED_TRACE(row.input);
        const std::string bytes = from_hex(row.input);
        ASSERT_EQ(write(producer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        EXPECT_EQ(to_hex(next_line(c.out, pending)), row.output);
    }
    close(producer);
    const outcome r = finish(c);
    EXPECT_TRUE(exited_with(r, 0)) << "status " << r.status;
    EXPECT_EQ(to_hex(pending + r.out), "");
    EXPECT_EQ(to_hex(r.err), "");
}

TEST_F(failure_paths, stdin_pipe_flushes_each_line)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    child_options opt;
    opt.stdin_fd = ends[0];
    child c = start({"-e", "/dev/stdin"}, opt);
    close(ends[0]);
    feed_slowly(ends[1], c);
}

TEST_F(failure_paths, named_pipe_flushes_each_line)
{
    const std::string path = make_fifo("lines.fifo");
    child c = start({"-e", path});
    // Opening a FIFO for writing without a reader fails with ENXIO: retry until tavrik opens it.
    int producer = -1;
    const auto deadline = clock_type::now() + patience;
    while (producer < 0 && clock_type::now() < deadline) {
        producer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (producer < 0)
            usleep(10000);
    }
    ASSERT_GE(producer, 0) << "tavrik never opened the FIFO";
    fcntl(producer, F_SETFL, 0);
    feed_slowly(producer, c);
}

}  // namespace
}  // namespace tavrik
