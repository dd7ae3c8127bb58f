// The line reader: text-mode rules, a byte order mark at the start, lines across block
// edges, output flushed before reads, regular files mapped in windows, and such a file
// changing while it is read; the output writer's order of pieces and its refused writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "front/line_io.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// A pipe whose write end has been filled and closed, so reads see the bytes and then the end.
class filled_pipe {
public:
    explicit filled_pipe(const std::string& bytes)
    {
        EXPECT_EQ(pipe(ends_), 0);
        // Small enough for the pipe's own buffer, so writing ahead of the reads cannot block.
        EXPECT_LT(bytes.size(), 60000u);
        EXPECT_EQ(write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends_[1]);
    }
    ~filled_pipe() { close(ends_[0]); }
    int read_end() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
};

// A regular file holding bytes, open for reading, and open for writing to change it.
class filled_file {
public:
    explicit filled_file(const std::string& bytes)
    {
        std::string name = (std::filesystem::temp_directory_path() / "tavrik_lines_XXXXXX").string();
        writer_ = mkstemp(name.data());
        EXPECT_GE(writer_, 0);
        append(bytes);
        reader_ = open(name.c_str(), O_RDONLY);
        EXPECT_GE(reader_, 0);
        unlink(name.c_str());
    }
    ~filled_file()
    {
        close(reader_);
        close(writer_);
    }
    int read_end() const { return reader_; }
    void append(const std::string& bytes)
    {
        EXPECT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void cut_to(std::size_t size) { EXPECT_EQ(ftruncate(writer_, static_cast<off_t>(size)), 0); }

private:
    int writer_ = -1;
    int reader_ = -1;
};

// Reading from a pipe, or from a regular file, which is mapped rather than read.
enum class source { pipe, file };

std::vector<std::string> read_all(const std::string& bytes, std::size_t block_size, source from = source::pipe)
{
    filled_pipe pipe_input(from == source::pipe ? bytes : "");
    filled_file file_input(from == source::file ? bytes : "");
    output_writer unused(-1);  // nothing is written through it
    line_reader reader(from == source::pipe ? pipe_input.read_end() : file_input.read_end(), unused, block_size);
    std::vector<std::string> lines;
    for (std::string line; reader.read_line(line);)
        lines.push_back(to_hex(line));
    EXPECT_FALSE(reader.failed());
    std::string after_end = "untouched";
    EXPECT_FALSE(reader.read_line(after_end));  // the end stays the end
    return lines;
}

// The same through next_line, whose views point into the block or into a copy.
std::vector<std::string> read_all_views(const std::string& bytes, std::size_t block_size, source from = source::pipe)
{
    filled_pipe pipe_input(from == source::pipe ? bytes : "");
    filled_file file_input(from == source::file ? bytes : "");
    output_writer unused(-1);
    line_reader reader(from == source::pipe ? pipe_input.read_end() : file_input.read_end(), unused, block_size);
    std::vector<std::string> lines;
    for (std::string_view line; reader.next_line(line);)
        lines.push_back(to_hex(line));
    std::string_view after_end;
    EXPECT_FALSE(reader.next_line(after_end));
    return lines;
}

struct lines_case {
    const char* name;
    const char* input;
    std::vector<std::string> expected;  // each line in hex
};

const lines_case lines_cases[] = {
    {"one line", "61 62 63 0A", {"61 62 63"}},
    {"no LF at the end", "61 62 63", {"61 62 63"}},
    {"empty input", "", {}},
    {"an empty line between", "61 0A 0A 62 0A", {"61", "", "62"}},
    {"CR LF ends", "61 0D 0A 62 0D 0A", {"61", "62"}},
    {"a lone CR is dropped", "61 0D 62", {"61 62"}},
    {"0x1A ends the input", "61 1A 62 0A", {"61"}},
    {"0x1A right after LF", "61 0A 1A 62 0A", {"61"}},
    {"0x1A first", "1A 61 0A", {}},
    {"CR then 0x1A", "61 0D 1A", {"61"}},
    {"LF alone is one empty line", "0A", {""}},
    {"CR LF alone is one empty line", "0D 0A", {""}},
    {"CRs alone are no line", "0D 0D", {}},
    {"NUL and 8-bit bytes kept", "00 41 FF 1B 0A 88 9F", {"00 41 FF 1B", "88 9F"}},
    {"CRs inside a long line", "30 31 0D 32 33 34 0D 0D 35 36 37 38 39 0A 0D", {"30 31 32 33 34 35 36 37 38 39"}},
    // a byte order mark, EF BB BF, as the first three bytes of the input is no text
    {"the mark before the first line", "EF BB BF 61 0A 62", {"61", "62"}},
    {"the mark alone is no line", "EF BB BF", {}},
    {"the mark and LF", "EF BB BF 0A", {""}},
    {"a second mark is text", "EF BB BF EF BB BF 0A", {"EF BB BF"}},
    {"the mark on the second line is text", "61 0A EF BB BF", {"61", "EF BB BF"}},
    {"EF BB without BF", "EF BB 61 0A", {"EF BB 61"}},
    {"EF alone", "EF", {"EF"}},
    {"a CR inside the bytes of the mark: no mark", "EF 0D BB BF 0A", {"EF BB BF"}},
    {"the mark, then 0x1A", "EF BB BF 1A 61", {}},
};

TEST(line_reader, text_mode_lines)
{
    for (const auto& row : lines_cases) {
        SCOPED_TRACE(row.name);
        for (const std::size_t block_size : {1, 2, 3, 5, 16, 65536}) {
            SCOPED_TRACE("block size " + std::to_string(block_size));
            EXPECT_EQ(read_all(from_hex(row.input), block_size), row.expected);
            EXPECT_EQ(read_all_views(from_hex(row.input), block_size), row.expected);
        }
    }
}

// CRs and a 0x1A far apart in one block, so that the search for them goes on several
// times, ahead of the lines that need it and behind lines passed without it.
TEST(line_reader, rare_bytes_far_apart_in_one_block)
{
    std::string input;
    std::vector<std::string> expected;
    for (int n = 0; n < 600; ++n) {
        std::string line = "line " + std::to_string(n) + std::string(24, '.');
        const bool has_cr = n == 0 || n == 170 || n == 171 || n == 400 || n == 520;
        input += has_cr ? line.substr(0, 3) + '\r' + line.substr(3) : line;
        input += n % 3 == 0 ? "\r\n" : "\n";
        expected.push_back(to_hex(line));
        if (n == 580) {
            input += "cut\x1A after\n";
            expected.push_back(to_hex("cut"));
            break;
        }
    }
    for (const source from : {source::pipe, source::file}) {
        SCOPED_TRACE(from == source::pipe ? "pipe" : "file");
        EXPECT_EQ(read_all(input, 1 << 16, from), expected);
        EXPECT_EQ(read_all_views(input, 1 << 16, from), expected);
    }
}

// Deterministic lines of any byte but 0x0A and 0x1A; the reader must give them back
// with their CRs removed, whatever the block size.
TEST(line_reader, many_lines_of_arbitrary_bytes)
{
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    std::string input;
    std::vector<std::string> expected;
    for (int n = 0; n < 300; ++n) {
        const std::size_t length = next() % 100;
        std::string line;
        for (std::size_t i = 0; i < length; ++i) {
            std::uint8_t b = next();
            if (b == 0x0A || b == 0x1A)
                b = 0x0D;  // keeps CRs frequent too
            input += static_cast<char>(b);
            if (b != 0x0D)
                line += static_cast<char>(b);
        }
        input += '\n';
        expected.push_back(to_hex(line));
    }
    for (const std::size_t block_size : {1, 7, 64, 4096}) {
        SCOPED_TRACE("block size " + std::to_string(block_size));
        EXPECT_EQ(read_all(input, block_size), expected);
        EXPECT_EQ(read_all_views(input, block_size), expected);
    }
    // A regular file goes in windows of whole pages: lines cross their edges.
    for (const std::size_t block_size : {1, 8192, 1 << 20}) {
        SCOPED_TRACE("mapped, block size " + std::to_string(block_size));
        EXPECT_EQ(read_all(input, block_size, source::file), expected);
        EXPECT_EQ(read_all_views(input, block_size, source::file), expected);
    }
}

TEST(line_reader, mapped_file_text_mode_lines)
{
    for (const auto& row : lines_cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_all(from_hex(row.input), 1, source::file), row.expected);
        EXPECT_EQ(read_all_views(from_hex(row.input), 1, source::file), row.expected);
    }
}

// A file handed over part read goes on from where it stands, as a read would.
TEST(line_reader, regular_file_read_from_its_position)
{
    filled_file input("abc\ndef\n");
    ASSERT_EQ(lseek(input.read_end(), 2, SEEK_SET), 2);
    output_writer unused(-1);
    line_reader reader(input.read_end(), unused, 4096);
    std::vector<std::string> lines;
    for (std::string line; reader.read_line(line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"c", "def"}));
}

// Numbered lines of 20 bytes: "line 000000 .......\n".
std::string numbered_lines(int first, int count)
{
    std::string text;
    char line[32];
    for (int n = first; n < first + count; ++n) {
        std::snprintf(line, sizeof line, "line %06d .......\n", n);
        text += line;
    }
    return text;
}

std::vector<std::string> numbered_line_list(int first, int count)
{
    std::vector<std::string> lines;
    for (int n = first; n < first + count; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "line %06d .......", n);
        lines.push_back(line);
    }
    return lines;
}

// What the file has grown by after it was opened is read too.
TEST(line_reader, mapped_file_grown_while_read)
{
    filled_file input(numbered_lines(0, 1000));  // 20,000 bytes: five pages
    output_writer unused(-1);
    line_reader reader(input.read_end(), unused, 4096);
    std::vector<std::string> lines;
    std::string line;
    ASSERT_TRUE(reader.read_line(line));
    lines.push_back(line);
    input.append(numbered_lines(1000, 500));
    while (reader.read_line(line))
        lines.push_back(line);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(lines, numbered_line_list(0, 1500));
}

// A file cut short while mapped: no crash, the lines wholly read before the cut, the line
// the cut runs through dropped, and the reader failed. The first window spans four pages
// (16 KB): a cut inside it leaves pages that are gone, and zeros after the cut on its page.
TEST(line_reader, mapped_file_cut_short_while_read)
{
    struct cut_case {
        const char* name;
        int file_lines;
        std::size_t cut_to;
        int lines_read_first;  // before the cut
        int lines_kept;
    };
    const cut_case cases[] = {
        {"to nothing, within the first window", 2000, 0, 1, 1},
        {"inside a page of the first window", 2000, 5010, 1, 250},
        {"at a page edge of the first window", 2000, 8192, 1, 409},
        {"to nothing, after the first window", 2000, 0, 870, 870},
        {"inside the second window", 2000, 20010, 1, 1000},
        // No page is gone: only the size tells.
        {"inside the last page of the only window", 819, 16010, 1, 800},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        filled_file input(numbered_lines(0, row.file_lines));
        output_writer unused(-1);
        line_reader reader(input.read_end(), unused, 16384);
        std::vector<std::string> lines;
        std::string line;
        for (int n = 0; n < row.lines_read_first && reader.read_line(line); ++n)
            lines.push_back(line);
        input.cut_to(row.cut_to);
        while (reader.read_line(line))
            lines.push_back(line);
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(lines, numbered_line_list(0, row.lines_kept));
    }
}

// The file's bytes from its start.
std::string contents_of(int file)
{
    std::string bytes;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(file, chunk, sizeof chunk, at);
        if (got <= 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
}

// The line loop reads a line to find its end and reads it again to convert it. Read
// again after the cut, it may hold zeros: its output is not written, nor that of any line
// that reaches a cut inside a page, where zeros follow the cut with no fault to tell.
// Lines read before the cut are written. The held line is line 299 (5980..5999), in the
// second page of a window of four.
TEST(line_reader, output_of_a_line_read_again_after_a_cut)
{
    struct cut_case {
        const char* name;
        std::size_t cut_to;
        int lines_written;
    };
    const cut_case cases[] = {
        {"to nothing", 0, 299},
        {"at the edge of the page before the line", 4096, 299},
        {"inside the page, before the line", 5010, 250},
        {"inside the line", 5990, 299},
        {"inside the page, after the line", 6010, 300},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        filled_file input(numbered_lines(0, 2000));
        std::FILE* output = std::tmpfile();
        ASSERT_NE(output, nullptr);
        {
            output_writer out(fileno(output));
            line_reader reader(input.read_end(), out, 16384);
            std::string_view line;
            for (int n = 0; n < 299; ++n) {
                ASSERT_TRUE(reader.next_line(line));
                out.write(line);
                out.write("\n");
            }
            ASSERT_TRUE(reader.next_line(line));
            input.cut_to(row.cut_to);
            out.write(line);
            out.write("\n");
            out.flush();
            EXPECT_TRUE(reader.failed());
        }
        EXPECT_EQ(contents_of(fileno(output)), numbered_lines(0, row.lines_written));
        std::fclose(output);
    }
}

// The pieces come out in order, whether written, built in place, larger than the buffer,
// or written as they are for their size.
TEST(output_writer, pieces_come_out_in_order)
{
    for (const std::size_t capacity : {1, 64, 4096, 65536}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::string expected;
        {
            output_writer out(fileno(file), capacity);
            for (int i = 0; i < 4000; ++i) {
                const std::size_t size = i % 500 == 499 ? 100000 : static_cast<std::size_t>(i * 7 % 300);
                const std::string piece(size, static_cast<char>('a' + i % 26));
                if (i % 3 == 0) {
                    out.write(piece);
                } else {
                    std::uint8_t* at = out.reserve(size);
                    std::copy(piece.begin(), piece.end(), at);
                    out.commit(at + size);
                }
                expected += piece;
            }
            out.flush();
            EXPECT_FALSE(out.failed());
            EXPECT_TRUE(contents_of(fileno(file)) == expected) << "the output differs";
        }
        std::fclose(file);
    }
}

// A refused write is seen once the writer has flushed, and nothing more is written.
TEST(output_writer, refused_write)
{
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    output_writer out(full, 4096);
    for (int i = 0; i < 100; ++i) {
        std::uint8_t* at = out.reserve(1000);
        std::fill(at, at + 1000, std::uint8_t{'x'});
        out.commit(at + 1000);
    }
    out.flush();
    EXPECT_TRUE(out.failed());
    out.write("more");
    out.flush();
    EXPECT_TRUE(out.failed());
    close(full);
}

// What was written before a read reaches the output before the reader waits for input.
TEST(line_reader, flushes_output_before_reading)
{
    filled_pipe input("a\nb\n");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(fcntl(output[0], F_SETFL, O_NONBLOCK), 0);  // a missing flush fails, not hangs
    {
        output_writer out(output[1]);
        line_reader reader(input.read_end(), out, 2);
        std::string line;
        ASSERT_TRUE(reader.read_line(line));
        out.write("converted a\n");
        ASSERT_TRUE(reader.read_line(line));  // needs a new block first
        char seen[64] = {};
        EXPECT_EQ(read(output[0], seen, sizeof seen), 12);
        EXPECT_EQ(std::string(seen), "converted a\n");
    }
    close(output[1]);
    close(output[0]);
}

// The lines that fast paths write with 0x0A ends, as they go out where lines end in CR LF:
// each 0x0A widened, every other byte (a 0x0D too) as it is.
TEST(copy_with_line_end, widens_each_line_end)
{
    struct row {
        const char* input;
        const char* expected;
    };
    const row rows[] = {
        {"", ""},
        {"0A", "0D 0A"},
        {"0A 0A 0A", "0D 0A 0D 0A 0D 0A"},
        {"61 62 0A", "61 62 0D 0A"},
        {"0D 0A", "0D 0D 0A"},
        {"82 A0 0A 1B 24 42 0A E3 81 82 0A", "82 A0 0D 0A 1B 24 42 0D 0A E3 81 82 0D 0A"},
        {"61 62 63", "61 62 63"},
    };
    for (const row& r : rows) {
        const std::string input = from_hex(r.input);
        std::vector<std::uint8_t> out(2 * input.size() + 1, 0xEE);
        const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
        const std::uint8_t* end = copy_with_line_end(out.data(), in, input.size(), "\r\n");
        const std::string actual(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(end - out.data()));
        EXPECT_EQ(to_hex(actual), to_hex(from_hex(r.expected))) << "input " << r.input;
        EXPECT_EQ(out[actual.size()], 0xEE) << "input " << r.input << ": written past its end";
    }
}

}  // namespace
}  // namespace tavrik
