// The built executable on the paths where the outside world fails it: files it cannot
// read or that are cut short while it reads them, standard output that refuses bytes or
// has gone away, input that trickles in, and memory too short for a line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::finish_tool;
using test::from_hex;
using test::start_tool;
using test::to_hex;
using test::tool_child;
using test::tool_options;
using test::tool_run;
using clock_type = std::chrono::steady_clock;

// Bounds every wait, so a hang fails the test instead of stalling the suite.
constexpr auto patience = std::chrono::seconds(20);
constexpr int exec_failed = 127;

tool_options bounded()
{
    tool_options options;
    options.patience = patience;
    return options;
}

// The tool run to its end, within the patience.
tool_run run(const std::vector<std::string>& args, const tool_options& options = bounded())
{
    return test::run_tool(args, options);
}

// How the run ended, for the failure messages.
std::string ending(const tool_run& r)
{
    return "status " + std::to_string(r.status) + ", signal " + std::to_string(r.term_signal) +
           (r.timed_out ? ", killed when out of patience" : "");
}

int remaining_ms(clock_type::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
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

// A few MB of lines in every input code, of many lengths up to 12 KB, so that a cut
// falls inside a line: it starts with 256 KB of plain ASCII lines, which go out in one
// piece, then takes turns among Shift JIS with a half-width katakana, EUC-JP, JIS, UTF-8,
// ASCII, and a line that is not text.
std::string mixed_lines(std::size_t size)
{
    const std::string units[] = {
        from_hex("88 9F 82 A0 B6 DE 41"),                    // 亜 あ ｶﾞ A
        from_hex("B0 A1 A4 A2 42"),                          // 亜 あ B
        from_hex("1B 24 42 30 21 24 22 1B 28 42 43"),        // ESC $ B 亜 あ ESC ( B C
        from_hex("E4 BA 9C E3 81 82 44"),                    // 亜 あ D
        "plain ASCII text ",
        from_hex("07 61 62 63"),                             // BEL a b c
    };
    std::string text;
    while (text.size() < 256 * 1024)
        text += "a line of plain ASCII text\n";
    for (std::size_t n = 0; text.size() < size; ++n) {
        const std::string& unit = units[n % std::size(units)];
        for (std::size_t repeat = n * 7919 % 700; repeat-- != 0;)
            text += unit;
        text += '\n';
    }
    return text;
}

// The first `lines` lines of text.
std::string first_lines(const std::string& text, std::size_t lines)
{
    std::size_t end = 0;
    for (; lines > 0; --lines)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// Where two outputs part, for the failure messages.
std::string first_difference(const std::string& a, const std::string& b)
{
    const auto at = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin());
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(at) + ": " + to_hex(a.substr(at, 16)) + " | " + to_hex(b.substr(at, 16));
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

    // The tool on the file at path, cut to cut_to bytes while the tool waits on its output,
    // with its output into a pipe that is read only once the tool waits on it.
    tool_run run_cut_while_waiting(const std::string& flag, const std::string& path, std::size_t cut_to)
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        tool_options opt = bounded();
        opt.stdout_fd = ends[1];
        tool_child c = start_tool({flag, path}, opt);
        close(ends[1]);
        EXPECT_TRUE(waits_on_output(c.pid, ends[0])) << "the tool never waited on its output";
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(cut_to)), 0);
        c.out = ends[0];
        return finish_tool(c);
    }

    // Whether the tool waits in a write to its standard output, the pipe read at `output`:
    // the system call that /proc shows it in, and the pipe holding the same bytes a while
    // later. Without /proc, the pipe alone tells.
    static bool waits_on_output(pid_t pid, int output)
    {
        const std::string write_call = std::to_string(SYS_write) + " 0x1 ";
        const auto deadline = clock_type::now() + patience;
        int last = -1;
        while (clock_type::now() < deadline) {
            usleep(20000);
            int queued = 0;
            if (ioctl(output, FIONREAD, &queued) != 0)
                return false;
            std::string call;
            std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/syscall"), call);
            if (queued > 0 && queued == last && (call.empty() || call.starts_with(write_call)))
                return true;
            last = queued;
        }
        return false;
    }

    std::string dir_;
    std::vector<std::string> made_;
};

const char* const output_flags[] = {"-s", "-e", "-j", "-u"};

// A file cut short, at a known place inside a line and a page, while the tool waits on its
// output before it has read that far: the lines wholly before the cut come out as from a
// file that ends there, and nothing after them; status 1.
TEST_F(failure_paths, file_cut_short_ahead_of_the_reading)
{
    const std::string text = mixed_lines(4 << 20);
    const std::size_t cut = (5 << 19) + 1234;
    ASSERT_TRUE(text[cut - 1] != '\n' && text[cut] != '\n');
    const std::string before_cut = text.substr(0, text.rfind('\n', cut) + 1);
    for (const char* flag : output_flags) {
        SCOPED_TRACE(flag);
        const tool_run whole = run({flag, make_file("before_cut.txt", before_cut)});
        ASSERT_EQ(whole.status, 0) << ending(whole);
        const tool_run r = run_cut_while_waiting(flag, make_file("cut.txt", text), cut);
        EXPECT_EQ(r.status, 1) << ending(r);
        EXPECT_TRUE(r.out == whole.out) << first_difference(r.out, whole.out);
        EXPECT_EQ(to_hex(r.err), "");
    }
}

// Cut short to nothing, or inside what the tool may have read, while it waits on its
// output: what comes out is some first lines, converted as from a file that ends after
// them, with never a byte from past the cut.
TEST_F(failure_paths, file_cut_short_behind_the_reading)
{
    const std::string text = mixed_lines(4 << 20);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{100001}, std::size_t{(1 << 20) + 4321}}) {
        for (const char* flag : output_flags) {
            SCOPED_TRACE(std::string(flag) + ", cut to " + std::to_string(cut));
            const tool_run r = run_cut_while_waiting(flag, make_file("cut.txt", text), cut);
            EXPECT_EQ(r.status, 1) << ending(r);
            EXPECT_EQ(r.out.find('\0'), std::string::npos) << "a NUL byte, which the input never held";
            const auto lines = static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
            EXPECT_GT(lines, 0u) << "the output written before the cut is lost";
            const tool_run whole = run({flag, make_file("first_lines.txt", first_lines(text, lines))});
            EXPECT_TRUE(r.out == whole.out) << first_difference(r.out, whole.out);
            EXPECT_EQ(to_hex(r.err), "");
        }
    }
}

// A pipe from which the tool reads bytes, written by a process of its own.
struct fed_pipe {
    int read_end = -1;
    pid_t writer = -1;
};

fed_pipe feed(const std::string& bytes)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    fed_pipe fed{ends[0], fork()};
    if (fed.writer == 0) {
        close(ends[0]);
        signal(SIGPIPE, SIG_DFL);  // a reader that stops ends the writer
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(ends[1], bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                _exit(1);
            at += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(ends[1]);
    return fed;
}

// A line too long for the memory the tool may have: the lines before it come out, then one
// message on standard error says so, and the status is 1, never an abort.
TEST_F(failure_paths, line_too_long_for_the_memory_available)
{
#ifdef TAVRIK_SANITIZED_TOOL
    GTEST_SKIP() << "a tool built with the sanitizers maps more than the limit";
#endif
    constexpr std::size_t limit = std::size_t{96} << 20;
    const std::string before = from_hex("88 9F 0A 61 62 63 0A");  // 亜 abc
    std::string kanji_line;
    while (kanji_line.size() < (std::size_t{40} << 20))
        kanji_line += from_hex("88 9F");  // 亜, Shift JIS
    enum class input { file, pipe, device };
    const struct {
        const char* name;
        const char* flag;
        input from;
        std::string text;
        const char* expected;  // in hex
        int status;
    } rows[] = {
        {"a line of plain ASCII, copied as it is", "-s", input::file,
         before + std::string(std::size_t{128} << 20, 'x') + "\nafter\n", "88 9F 0A 61 62 63 0A", 1},
        {"a Shift JIS line, converted to UTF-8, from a pipe", "-u", input::pipe, before + kanji_line + "\nafter\n",
         "E4 BA 9C 0A 61 62 63 0A", 1},
        {"an endless line of NUL bytes", "-e", input::device, "", "", 1},
        {"short lines within the limit", "-e", input::file, before, "B0 A1 0A 61 62 63 0A", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tool_options opt = bounded();
        opt.memory_limit = limit;
        std::string path = "/dev/zero";
        fed_pipe fed;
        if (row.from == input::file) {
            path = make_file("long.txt", row.text);
        } else if (row.from == input::pipe) {
            path = "/dev/stdin";
            fed = feed(row.text);
            opt.stdin_fd = fed.read_end;
        }
        const tool_run r = run({row.flag, path}, opt);
        if (fed.writer > 0) {
            close(fed.read_end);
            waitpid(fed.writer, nullptr, 0);
        }
        EXPECT_EQ(r.status, row.status) << ending(r);
        EXPECT_EQ(to_hex(r.out), row.expected);
        EXPECT_EQ(r.err, row.status == 0 ? "" : "tavrik: " + path + ": line too long for the memory available\n");
    }
}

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
        const tool_run r = run(row.args);
        EXPECT_EQ(r.status, 1) << ending(r);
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
    tool_options opt = bounded();
    if (test::run_as_nobody(opt, dir_))
        made_.push_back(dir_ + "/tavrik");
    const tool_run r = run({path}, opt);
    if (opt.as_nobody && r.status == exec_failed)
        GTEST_SKIP() << "running as root, and nobody cannot run a copy of " << TAVRIK_EXE;
    EXPECT_EQ(r.status, 1) << ending(r);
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
        tool_options opt = bounded();
        opt.stdout_fd = full;
        const tool_run r = run({"-e", make_file("full.txt", row.text)}, opt);
        EXPECT_EQ(r.status, 1) << ending(r);
        EXPECT_EQ(to_hex(r.err), "");
    }
    // The usage text and the version end with status 0 all the same, as the command line's
    // messages do.
    for (const char* message : {"-v", "--version"}) {
        SCOPED_TRACE(message);
        tool_options opt = bounded();
        opt.stdout_fd = full;
        const tool_run r = run({message}, opt);
        EXPECT_EQ(r.status, 0) << ending(r);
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
        tool_options opt = bounded();
        opt.stdout_fd = ends[1];
        opt.ignore_sigpipe = ignore;
        tool_child c = start_tool({"-j", path}, opt);
        close(ends[1]);
        const tool_run r = finish_tool(c);
        ASSERT_FALSE(r.timed_out);
        if (ignore)
            EXPECT_EQ(r.status, 1) << ending(r);
        else
            EXPECT_EQ(r.term_signal, SIGPIPE) << ending(r);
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

void feed_slowly(int producer, tool_child& c)
{
    std::string pending;
    for (const slow_line& row : slow_lines) {
        SCOPED_TRACE(row.input);
        const std::string bytes = from_hex(row.input);
        ASSERT_EQ(write(producer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        EXPECT_EQ(to_hex(next_line(c.out, pending)), row.output);
    }
    close(producer);
    const tool_run r = finish_tool(c);
    EXPECT_EQ(r.status, 0) << ending(r);
    EXPECT_EQ(to_hex(pending + r.out), "");
    EXPECT_EQ(to_hex(r.err), "");
}

TEST_F(failure_paths, stdin_pipe_flushes_each_line)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    tool_options opt = bounded();
    opt.stdin_fd = ends[0];
    tool_child c = start_tool({"-e", "/dev/stdin"}, opt);
    close(ends[0]);
    feed_slowly(ends[1], c);
}

TEST_F(failure_paths, named_pipe_flushes_each_line)
{
    const std::string path = make_fifo("lines.fifo");
    tool_child c = start_tool({"-e", path}, bounded());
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
