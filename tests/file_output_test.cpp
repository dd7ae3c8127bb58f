// --in-place and --output through the built executable where the file system has a say:
// permission bits and owners, a write cut off by the file size limit, directories that
// cannot be written, symbolic and hard links, FIFOs, and a backup that cannot be made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_files.h"
#include "test_support.h"

namespace tavrik {
namespace {

namespace fs = std::filesystem;
using test::file_hex;
using test::from_hex;
using test::names_in;
using test::read_file;
using test::to_hex;
using test::tool_options;
using test::tool_run;

constexpr int exec_failed = 127;

const std::string sjis_line = from_hex("88 9F B1 0A");  // 亜ｱ
const std::string euc_line = from_hex("B0 A1 A5 A2 0A");  // 亜ア, with -e

std::string ending(const tool_run& r)
{
    return "status " + std::to_string(r.status) + ", signal " + std::to_string(r.term_signal) +
           (r.timed_out ? ", killed when out of patience" : "") + ", standard error: " + r.err;
}

// Status 1, nothing on standard output, and one line on standard error naming the file.
void expect_refused(const tool_run& r, const std::string& name)
{
    EXPECT_EQ(r.status, 1) << ending(r);
    EXPECT_EQ(r.out, "");
    const std::string start = "tavrik: " + name + ": ";
    EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Each test works in a directory of its own, "work" below a base that also holds the copy
// of the tool that runs as nobody when the tests run as root.
class file_output : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tavrik_file_output_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
        fs::create_directory(base_ / "bin");
        fs::create_directory(dir());
    }
    void TearDown() override
    {
        for (const auto& entry : fs::recursive_directory_iterator(base_))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(base_);
    }

    fs::path dir() const { return base_ / "work"; }

    void write_file(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    tool_options options() const
    {
        tool_options opt;
        opt.dir = dir().string();
        opt.patience = std::chrono::seconds(20);
        return opt;
    }

    tool_run run(const std::vector<std::string>& args) { return test::run_tool(args, options()); }

    // Runs where the permissions stop the tool: as nobody when the tests run as root.
    tool_run run_without_privileges(const std::vector<std::string>& args)
    {
        tool_options opt = options();
        test::run_as_nobody(opt, (base_ / "bin").string());
        return test::run_tool(args, opt);
    }

    fs::path base_;
};

// The new file has the old one's permission bits, owner and group (the owner and group
// that root may give; others keep their own), and the backup is the old file itself.
TEST_F(file_output, in_place_keeps_permissions_owner_and_group)
{
    const bool root = geteuid() == 0;
    for (const mode_t mode : {0600, 0640, 0755, 0444, 02750}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const fs::path file = dir() / "f.txt";
        fs::remove_all(dir() / "f.txt");
        fs::remove_all(dir() / "f.txt.orig");
        write_file(file, sjis_line);
        if (root) {  // before the mode: a change of owner clears the set-group bit
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        ASSERT_EQ(before.st_mode & 07777, mode);

        const tool_run r = run({"-e", "--in-place=.orig", "f.txt"});
        EXPECT_EQ(r.status, 0) << ending(r);
        EXPECT_EQ(file_hex(file), to_hex(euc_line));
        EXPECT_EQ(file_hex(dir() / "f.txt.orig"), to_hex(sjis_line));
        struct stat after, backup;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        ASSERT_EQ(stat((dir() / "f.txt.orig").c_str(), &backup), 0);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(backup.st_ino, before.st_ino);
        EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"f.txt", "f.txt.orig"}));
    }
}

// Writes fail with EFBIG past the file size limit, megabytes into the output: the file
// stays byte for byte as it was, no new file and no backup is left, and the run ends with
// a message rather than the signal that such a write raises by default.
TEST_F(file_output, write_failure_under_the_file_size_limit)
{
    std::string text;
    while (text.size() < 4 * 1024 * 1024)
        text += from_hex("88 9F 82 A0 B6 DE 41 0A");  // 亜 あ ｶﾞ A
    const fs::path file = dir() / "big.txt";
    for (const char* in_place : {"--in-place", "--in-place=.orig"}) {
        SCOPED_TRACE(in_place);
        write_file(file, text);
        tool_options opt = options();
        opt.file_size_limit = 1024 * 1024;
        const tool_run r = test::run_tool({"-u", in_place, "big.txt"}, opt);
        expect_refused(r, "big.txt");
        EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
        EXPECT_TRUE(read_file(file) == text) << "big.txt changed: " << file_hex(file);
        EXPECT_EQ(names_in(dir()), std::vector<std::string>{"big.txt"});
    }
    tool_options opt = options();
    opt.file_size_limit = 1024 * 1024;
    const tool_run r = test::run_tool({"-u", "--output=out.txt", "big.txt"}, opt);
    expect_refused(r, "out.txt");
    EXPECT_TRUE(read_file(file) == text);
}

// A directory that the process may not write: no new file can be made beside the file,
// which stays as it was, and so does the directory; --output cannot create a file there,
// nor open a file it may not write.
TEST_F(file_output, directory_and_file_that_cannot_be_written)
{
    const fs::path locked = dir() / "locked";
    fs::create_directory(locked);
    write_file(locked / "f.txt", sjis_line);
    write_file(dir() / "read_only.txt", sjis_line);
    ASSERT_EQ(chmod((dir() / "read_only.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
    write_file(dir() / "in.txt", sjis_line);

    const tool_run in_place = run_without_privileges({"-e", "--in-place=.orig", "locked/f.txt"});
    if (in_place.status == exec_failed)
        GTEST_SKIP() << "running as root, and nobody cannot run a copy of " << TAVRIK_EXE;
    expect_refused(in_place, "locked/f.txt");
    EXPECT_EQ(file_hex(locked / "f.txt"), to_hex(sjis_line));
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"f.txt"});

    for (const char* output : {"locked/new.txt", "read_only.txt"}) {
        SCOPED_TRACE(output);
        expect_refused(run_without_privileges({"-e", std::string("--output=") + output, "in.txt"}), output);
    }
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(file_hex(dir() / "read_only.txt"), to_hex(sjis_line));
}

// The link stays a link to the same name; the file it points to, in another directory, is
// replaced, and its backup and new file are made there. A link to nothing is reported.
TEST_F(file_output, in_place_through_a_symbolic_link)
{
    fs::create_directory(dir() / "real");
    fs::create_directory(dir() / "links");
    write_file(dir() / "real" / "f.txt", sjis_line);
    fs::create_symlink("../real/f.txt", dir() / "links" / "l.txt");
    fs::create_symlink("../real/none.txt", dir() / "links" / "dangling.txt");

    const tool_run r = run({"-e", "--in-place=.orig", "links/l.txt"});
    EXPECT_EQ(r.status, 0) << ending(r);
    EXPECT_TRUE(fs::is_symlink(dir() / "links" / "l.txt"));
    EXPECT_EQ(fs::read_symlink(dir() / "links" / "l.txt"), fs::path("../real/f.txt"));
    EXPECT_EQ(file_hex(dir() / "real" / "f.txt"), to_hex(euc_line));
    EXPECT_EQ(file_hex(dir() / "real" / "f.txt.orig"), to_hex(sjis_line));
    EXPECT_EQ(names_in(dir() / "real"), (std::vector<std::string>{"f.txt", "f.txt.orig"}));
    EXPECT_EQ(names_in(dir() / "links"), (std::vector<std::string>{"dangling.txt", "l.txt"}));

    expect_refused(run({"-e", "--in-place", "links/dangling.txt"}), "links/dangling.txt");
    EXPECT_EQ(names_in(dir() / "real"), (std::vector<std::string>{"f.txt", "f.txt.orig"}));
}

// A FIFO is refused at once: waiting for a writer that never comes would hang the run.
TEST_F(file_output, in_place_refuses_a_fifo)
{
    ASSERT_EQ(mkfifo((dir() / "pipe").c_str(), 0600), 0);
    const tool_run r = run({"--in-place", "pipe"});
    EXPECT_FALSE(r.timed_out);
    expect_refused(r, "pipe");
}

// Backups: one that already is a second name of the file is left as the old file and no
// stray name stays; one whose name a directory holds cannot be made, and then the file is
// left as it was.
TEST_F(file_output, backups_that_stand_in_the_way)
{
    const fs::path file = dir() / "f.txt";
    write_file(file, sjis_line);
    fs::create_hard_link(file, dir() / "f.txt.orig");
    tool_run r = run({"-e", "--in-place=.orig", "f.txt"});
    EXPECT_EQ(r.status, 0) << ending(r);
    EXPECT_EQ(file_hex(file), to_hex(euc_line));
    EXPECT_EQ(file_hex(dir() / "f.txt.orig"), to_hex(sjis_line));
    EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"f.txt", "f.txt.orig"}));

    write_file(dir() / "g.txt", sjis_line);
    fs::create_directory(dir() / "g.txt~");
    write_file(dir() / "g.txt~" / "inside", "x");
    r = run({"-e", "--in-place=~", "g.txt"});
    expect_refused(r, "g.txt");
    EXPECT_EQ(file_hex(dir() / "g.txt"), to_hex(sjis_line));
    EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"f.txt", "f.txt.orig", "g.txt", "g.txt~"}));
    EXPECT_EQ(names_in(dir() / "g.txt~"), std::vector<std::string>{"inside"});
}

// The input under another name, a hard link or a symbolic link, is still the input file:
// --output refuses it, and standard output appended to it is refused too.
TEST_F(file_output, input_under_another_name)
{
    const fs::path file = dir() / "f.txt";
    write_file(file, sjis_line);
    fs::create_hard_link(file, dir() / "hard.txt");
    fs::create_symlink("f.txt", dir() / "soft.txt");
    for (const char* name : {"hard.txt", "soft.txt"}) {
        SCOPED_TRACE(name);
        expect_refused(run({"-e", std::string("--output=") + name, "f.txt"}), name);
        EXPECT_EQ(file_hex(file), to_hex(sjis_line));

        tool_options opt = options();
        opt.stdout_fd = open((dir() / name).c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(opt.stdout_fd, 0);
        const tool_run appended = test::run_tool({"-e", "f.txt"}, opt);
        close(opt.stdout_fd);
        EXPECT_FALSE(appended.timed_out);
        EXPECT_EQ(appended.status, 1) << ending(appended);
        EXPECT_EQ(file_hex(file), to_hex(sjis_line));
    }
}

}  // namespace
}  // namespace tavrik
