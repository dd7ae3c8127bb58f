// The fast path of the re-encoding loop against the plain per-character loop, on
// pseudo-random lines built from the bytes where the readers and writers branch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "detect/detect_code.h"
#include "front/convert_line.h"
#include "front/convert_stream.h"
#include "fast/kernels.h"
#include "line_writers.h"
#include "read/readers.h"
#include "reference/plain_writers.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// Fragments a line is built from; plain ASCII runs of every length are added separately.
const char* const fragments[] = {
    "1B 24 42", "1B 24 40", "1B 24 28 42", "1B 24 28 40",  // ESC $ B, ESC $ @, ESC $ ( B/@
    "1B 24 28 44", "1B 24 28 4A", "1B 28 42", "1B 28 4A",  // ESC $ ( D/J, ESC ( B/J
    "1B 28 49", "1B 4B", "1B 48", "1B 24", "1B 28", "1B",   // ESC ( I, ESC K, ESC H, cut short
    "0E", "0F", "00", "09", "7F", "80", "A0", "FD", "FF",   // SO, SI, NUL, TAB, odd bytes
    "8E", "8F", "8E B6", "8E DE", "8F B0 A1", "8F 41",       // EUC single shifts
    "B6 DE", "CA DF", "B1", "DE", "DF", "36 5E", "4A 5F",    // half-width kana and marks
    "88 9F", "82 A0", "81 7F", "81 40", "9F FC", "E0 40",    // Shift JIS pairs, broken trail
    "FA 40", "FA 58", "FC 4B", "F0 40",                      // IBM extension, user area
    "B0 A1", "A4 A2", "FE FE", "B0 41",                      // EUC pairs, broken trail
    "30 21", "25 22", "21",                                  // JIS pair bytes
    "E3 81 82", "E5 90 8D", "E4 B8 82", "EE 80 80",          // UTF-8: kana, kanji, JIS X 0212, private use
    "EF BD B6 EF BE 9E", "EF BD 9E", "E3 80 9C", "E2 82 AC", // ｶﾞ, ～, 〜, € (no JIS code)
    "C3 A9", "F0 9F 98 80", "E3 81", "ED A0 80",             // two and four bytes, cut short, surrogate
    "E3 81 8B", "E3 82 99", "E3 82 9A", "E3 82",             // か, the combining marks, one cut short
};

// A line of pseudo-random fragments, ASCII runs and arbitrary bytes, 0..80 bytes long.
std::string random_line(std::mt19937& random)
{
    std::string line;
    const std::size_t pieces = random() % 24;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::uint32_t kind = random() % 8;
        if (kind < 4) {
            line += from_hex(fragments[random() % std::size(fragments)]);
        } else if (kind < 6) {
            const std::size_t run = random() % 20;  // crosses the 8-byte steps of the scan
            for (std::size_t j = 0; j < run; ++j)
                line += static_cast<char>(0x20 + random() % 0x5F);
        } else {
            line += static_cast<char>(random() % 0x100);
        }
    }
    return line;
}

std::vector<std::string> random_lines()
{
    std::mt19937 random(20240501);  // fixed seed: the same lines on every run
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(random_line(random));
    return lines;
}

struct reader_case {
    const char* name;
    text_code code;
};

const reader_case readers[] = {
    {"read_jis", code_jis}, {"read_sjis", code_sjis}, {"read_euc", code_euc}, {"read_utf8", code_utf8}};

struct writer_case {
    const char* name;
    text_code code;
};

const writer_case writers[] = {
    {"write_jis", code_jis}, {"write_sjis", code_sjis}, {"write_euc", code_euc}, {"write_utf8", code_utf8}};

// Every line through every reader and writer, the fast path against the plain loop.
void expect_fast_path_matches_plain_loop(const std::vector<std::string>& lines)
{
    for (const auto& reader : readers) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(reader.name) + " with " + writer.name);
            for (const std::string& line : lines) {
                const std::string fast = test::fast_write(writer.code, line, reader.code);
                const std::string plain = test::plain_write(writer.code, line, reader.code);
                if (fast != plain) {
                    SCOPED_TRACE("line " + to_hex(line));
                    EXPECT_EQ(to_hex(fast), to_hex(plain));
                    break;  // one line per pair is enough to show the fault
                }
            }
        }
    }
}

TEST(reencode_fast_path, matches_plain_loop_for_every_reader_and_writer)
{
    expect_fast_path_matches_plain_loop(random_lines());
}

// A long line mostly of characters that keep their length (ASCII, pairs of each
// encoding over their whole byte ranges), with now and then a byte that ends such a run,
// so that runs of every length start and stop at every offset, in blocks of 16 bytes and,
// from 64 bytes on, of 32.
std::string long_pair_line(std::mt19937& random)
{
    const auto byte_in = [&random](std::uint32_t lo, std::uint32_t hi) {
        return static_cast<char>(lo + random() % (hi - lo + 1));
    };
    std::string line;
    const std::size_t length = 17 + random() % 300;
    const std::uint32_t encoding = random() % 3;
    if (encoding == 0)
        line += from_hex("1B 24 42");  // ESC $ B
    while (line.size() < length) {
        const std::uint32_t kind = random() % 40;
        if (kind == 0) {  // a byte or fragment that no run of pairs holds
            line += from_hex(fragments[random() % std::size(fragments)]);
        } else if (kind < 8) {
            line += byte_in(0x20, 0x7E);
        } else if (encoding == 0) {  // JIS kanji run
            line += byte_in(0x21, 0x7E);
            line += byte_in(0x21, 0x7E);
        } else if (encoding == 1) {  // Shift JIS, every lead and trail
            line += random() % 3 == 0 ? byte_in(0xE0, 0xFC) : byte_in(0x81, 0x9F);
            line += random() % 3 == 0 ? byte_in(0x40, 0x7E) : byte_in(0x80, 0xFC);
        } else {  // EUC-JP
            line += byte_in(0xA1, 0xFE);
            line += byte_in(0xA1, 0xFE);
        }
    }
    return line;
}

TEST(reencode_fast_path, long_runs_of_pairs_match_plain_loop)
{
    std::mt19937 random(4242);
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(long_pair_line(random));
    expect_fast_path_matches_plain_loop(lines);
}

// Every character of the BMP in UTF-8, alone, twice and before ASCII, through every writer:
// every entry of the code point tables and the reader's own steps, against the plain loop.
TEST(reencode_fast_path, every_code_point_matches_plain_loop)
{
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        int faults = 0;
        for (std::uint32_t cp = 0x80; cp <= 0xFFFF && faults < 3; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            std::string utf8;
            if (cp < 0x800)
                utf8 = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
            else
                utf8 = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
            for (const std::string& line : {utf8, utf8 + utf8 + "A"}) {
                const std::string fast = test::fast_write(writer.code, line, code_utf8);
                const std::string plain = test::plain_write(writer.code, line, code_utf8);
                if (fast != plain) {
                    ++faults;
                    ADD_FAILURE() << "line " << to_hex(line) << ": " << to_hex(fast) << " instead of " << to_hex(plain);
                }
            }
        }
    }
}

// Every pair of bytes, alone, and after a kanji of the reader's own encoding with a byte
// after it: every entry of the pair tables, at the start of a line, inside a run and in the
// padded tail, against the plain loop.
TEST(reencode_fast_path, every_byte_pair_matches_plain_loop)
{
    struct kanji_case {
        text_code code;
        const char* name;
        const char* kanji;  // puts the reader in a run of pairs
    };
    const kanji_case cases[] = {
        {code_jis, "read_jis", "1B 24 42 30 21"},  // ESC $ B 亜
        {code_sjis, "read_sjis", "88 9F"},         // 亜
        {code_euc, "read_euc", "B0 A1"},           // 亜
    };
    for (const auto& reader : cases) {
        const std::string kanji = from_hex(reader.kanji);
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(reader.name) + " with " + writer.name);
            int faults = 0;
            for (std::uint32_t pair = 0; pair < 0x10000 && faults < 3; ++pair) {
                const std::string bytes{static_cast<char>(pair >> 8), static_cast<char>(pair)};
                for (const std::string& line : {bytes, kanji + bytes + "A", kanji + bytes}) {
                    const std::string fast = test::fast_write(writer.code, line, reader.code);
                    const std::string plain = test::plain_write(writer.code, line, reader.code);
                    if (fast != plain) {
                        ++faults;
                        ADD_FAILURE() << "line " << to_hex(line) << ": " << to_hex(fast)
                                      << " instead of " << to_hex(plain);
                    }
                }
            }
        }
    }
}

TEST(reencode_fast_path, convert_line_matches_plain_loop_for_every_output_and_assumption)
{
    const text_code assumptions[] = {code_jis, code_sjis, code_euc};
    const std::string prefix = from_hex("41 1B 24 42 88");  // must survive the append
    const std::vector<std::string> lines = random_lines();
    for (const auto& writer : writers) {
        for (const text_code assumption : assumptions) {
            SCOPED_TRACE(std::string(writer.name) + ", assumption " + std::to_string(assumption));
            for (const std::string& line : lines) {
                const std::string expected = plain_convert_line(line, writer.code, assumption);
                std::string appended = prefix;
                convert_line_into(appended, line, writer.code, assumption);
                const std::string fast = convert_line(line, writer.code, assumption);
                if (fast != expected || appended != prefix + expected) {
                    SCOPED_TRACE("line " + to_hex(line));
                    EXPECT_EQ(to_hex(fast), to_hex(expected));
                    EXPECT_EQ(to_hex(appended), to_hex(prefix + expected));
                    break;
                }
            }
        }
    }
}

// A whole input: runs of plain ASCII lines, random lines, CRs anywhere (also before a LF
// and at a block edge), NUL, long lines, and, as asked, a 0x1A or no final 0x0A.
std::string random_file(std::mt19937& random, bool with_end_mark, bool final_lf)
{
    std::string file;
    for (int n = 0; n < 400; ++n) {
        std::string line;
        switch (random() % 5) {
        case 0:  // plain ASCII, with TAB, SO, SI and DEL
            for (std::size_t j = random() % 40; j > 0; --j)
                line += "aZ \t\x0E\x0F\x7F~"[random() % 9];
            break;
        case 1:  // long enough to cross several blocks
            for (int j = 0; j < 6; ++j)
                line += random_line(random);
            break;
        default:
            line = random_line(random);
            break;
        }
        std::string cut;  // 0x0A and 0x1A belong to the file, not to lines
        for (const char b : line)
            if (b != '\n' && b != 0x1A)
                cut += b;
        if (random() % 8 == 0) {
            const std::size_t at = random() % (cut.size() + 1);
            cut = cut.substr(0, at) + '\r' + cut.substr(at);
        }
        file += cut;
        file += random() % 6 == 0 ? "\r\n" : "\n";
    }
    if (with_end_mark) {
        const std::size_t at = file.size() / 2 + random() % 64;
        file = file.substr(0, at) + '\x1A' + file.substr(at);
    }
    if (!final_lf)
        file += "ab\x88";
    return file;
}

// What the line loop must write: the text-mode rules applied, then convert_line per line.
std::string expected_output(const std::string& file, text_code output, text_code assumption)
{
    std::string text;
    for (const char b : file) {
        if (b == 0x1A)
            break;
        if (b != '\r')
            text += b;
    }
    std::string out;
    std::size_t start = 0;
    line_context context;  // each line read as the lines before leave it
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos)
            lf = text.size();
        out += plain_convert_next_line(context, std::string_view(text).substr(start, lf - start), output, assumption);
        out += line_end;
        start = lf + 1;
    }
    return out;
}

// A temporary file holding bytes, read back from its start.
class temporary_file {
public:
    temporary_file() : file_(std::tmpfile()) {}
    ~temporary_file() { std::fclose(file_); }
    int descriptor() const { return fileno(file_); }
    void write_all(const std::string& bytes)
    {
        EXPECT_EQ(write(descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lseek(descriptor(), 0, SEEK_SET);
    }
    std::string read_all()
    {
        lseek(descriptor(), 0, SEEK_SET);
        std::string bytes;
        char chunk[4096];
        for (ssize_t got; (got = read(descriptor(), chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(got));
        return bytes;
    }

private:
    std::FILE* file_;
};

// The first line where two outputs differ, in hex, for a readable failure.
std::string first_difference(const std::string& actual, const std::string& expected)
{
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
    return "at byte " + std::to_string(at) + ": " + to_hex(actual.substr(from, at - from + 8)) +
           " instead of " + to_hex(expected.substr(from, at - from + 8));
}

TEST(reencode_fast_path, line_loop_matches_convert_line_for_whole_files)
{
    std::mt19937 random(77);
    struct file_kind {
        const char* name;
        bool end_mark;
        bool final_lf;
    };
    const file_kind kinds[] = {{"ends with LF", false, true},
                               {"holds 0x1A", true, true},
                               {"no final LF", false, false}};
    for (const auto& kind : kinds) {
        const std::string file = random_file(random, kind.end_mark, kind.final_lf);
        for (const auto& writer : writers) {
            const std::string expected = expected_output(file, writer.code, code_sjis);
            for (const std::size_t block_size : {1, 2, 3, 7, 16, 61, 4096, 1 << 20}) {
                for (const std::size_t capacity : {1, 16, 100, 1 << 16}) {
                    SCOPED_TRACE(std::string(kind.name) + ", " + writer.name + ", block " +
                                 std::to_string(block_size) + ", output buffer " +
                                 std::to_string(capacity));
                    temporary_file input;
                    temporary_file output;
                    input.write_all(file);
                    {
                        output_writer out(output.descriptor(), capacity);
                        line_reader lines(input.descriptor(), out, block_size);
                        convert_stream(lines, out, writer.code, code_sjis);
                    }
                    const std::string actual = output.read_all();
                    if (actual != expected)
                        ADD_FAILURE() << first_difference(actual, expected);
                }
            }
        }
    }
}

// Converts file with convert_stream, read in blocks of block_size, its lines read as
// `reading` reads them.
std::string stream_output(const std::string& file, text_code output, const stream_reading& reading,
                          std::size_t block_size, std::size_t capacity)
{
    temporary_file input;
    temporary_file output_file;
    input.write_all(file);
    {
        output_writer out(output_file.descriptor(), capacity);
        line_reader lines(input.descriptor(), out, block_size);
        convert_stream(lines, out, output, reading);
    }
    return output_file.read_all();
}

std::string stream_output(const std::string& file, text_code output, text_code assumption,
                          std::size_t block_size, std::size_t capacity)
{
    return stream_output(file, output, stream_reading{assumption}, block_size, capacity);
}

// Lines of Shift JIS, EUC-JP, JIS or UTF-8, mostly of characters that keep their length
// (UTF-8: Japanese characters, some half-width katakana, two- and four-byte characters and
// broken bytes) and the escapes of kanji runs, in stretches of one code: short and long lines, ASCII lines, lines
// whose pairs both codes allow (Shift JIS leads 0xE0..0xEF with trails from 0x80, EUC-JP
// leads from 0xE0), which the detector leaves to the input assumption, lines ending in a
// kanji run or with an odd byte in one, now and then a byte or fragment no run holds, and
// line ends of 0x0D 0x0A. With kana, the Shift JIS lines also hold half-width katakana,
// alone or a few in a row, with and without the sound marks that fold into them, and every
// line ends in 0x0A alone.
std::string pair_lines_file(std::mt19937& random, bool kana = false)
{
    const auto byte_in = [&random](std::uint32_t lo, std::uint32_t hi) {
        return static_cast<char>(lo + random() % (hi - lo + 1));
    };
    const char* const escapes[] = {"1B 24 42", "1B 24 40", "1B 28 42", "1B 28 4A"};  // ESC $ B/@, ESC ( B/J
    // A character of a UTF-8 line: mostly Japanese, now and then a half-width katakana, a
    // Latin letter of two bytes, one of four bytes, a broken byte or a character cut short.
    const auto utf8_char = [&]() {
        const std::uint32_t kind = random() % 16;
        const std::uint32_t cp = kind < 6    ? 0x3041 + random() % 0x56
                                 : kind < 11 ? 0x4E00 + random() % 0x5200
                                 : kind < 13 ? 0xFF61 + random() % 0x3F
                                 : kind < 14 ? 0xC0 + random() % 0x40
                                 : kind < 15 ? 0x1F600 + random() % 0x40
                                             : 0;
        std::string bytes;
        if (cp == 0 && random() % 2 == 0)
            bytes += byte_in(0x80, 0xFF);
        else if (cp == 0) {  // cut short, overlong, a surrogate, above U+10FFFF
            const char* const broken[] = {"E5 90", "F0 9F 98", "C0 AF", "C1 BF", "E0 80 AF", "E0 9F BF",
                                          "ED A0 80", "ED BF BF", "F0 80 80 AF", "F0 8F BF BF", "F4 90 80 80",
                                          "F5 80 80 80", "FF", "80 80"};
            bytes += from_hex(broken[random() % std::size(broken)]);
        }
        else if (cp < 0x800)
            bytes += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000)
            bytes += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                      static_cast<char>(0x80 | (cp & 0x3F))};
        else
            bytes += {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                      static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        return bytes;
    };
    std::string file;
    int code = 0;  // Shift JIS, EUC-JP, JIS, UTF-8
    for (int n = 0; n < 4000; ++n) {
        if (random() % 12 == 0)
            code = static_cast<int>(random() % 4);
        const bool euc = code == 1;
        bool kanji = false;  // JIS: within a kanji run
        const std::uint32_t kind = random() % 10;
        const bool undecided = kind == 0;
        const std::size_t length = kind == 1 ? 0 : kind == 2 ? 60 + random() % 200 : random() % 40;
        std::string line;
        while (line.size() < length) {
            const std::uint32_t piece = random() % 60;
            if (piece == 0) {
                line += from_hex(fragments[random() % std::size(fragments)]);
            } else if (code == 2) {  // escapes, pairs in kanji runs, now and then an odd byte
                if (piece < 8) {
                    const char* const escape = escapes[random() % std::size(escapes)];
                    line += from_hex(escape);
                    kanji = escape[4] == '4';
                } else if (kanji) {
                    line += byte_in(0x21, 0x7E);
                    if (piece != 8)
                        line += byte_in(0x21, 0x7E);
                } else {
                    line += byte_in(0x20, 0x7E);
                }
            } else if (piece < 20 || kind == 3) {
                line += byte_in(0x20, 0x7E);
            } else if (code == 3) {
                line += utf8_char();
            } else if (kana && !euc && piece < 30) {
                for (std::uint32_t k = random() % 4; k != 0; --k)
                    line += random() % 4 == 0 ? byte_in(0xDE, 0xDF) : byte_in(0xA1, 0xDF);
            } else if (euc) {
                line += undecided ? byte_in(0xE0, 0xFE) : byte_in(0xA1, 0xFE);
                line += byte_in(0xA1, 0xFE);
            } else if (undecided) {
                line += byte_in(0xE0, 0xEF);
                line += byte_in(0x80, 0xFC);
            } else {
                line += random() % 3 == 0 ? byte_in(0xE0, 0xEF) : byte_in(0x81, 0x9F);
                line += random() % 3 == 0 ? byte_in(0x40, 0x7E) : byte_in(0x80, 0xFC);
            }
        }
        std::string cut;
        for (const char b : line)
            if (b != '\n' && b != 0x1A && b != '\r')
                cut += b;
        if (random() % 40 == 0)  // a 0x0D inside, which the line reader drops
            cut.insert(random() % (cut.size() + 1), 1, '\r');
        file += cut;
        file += random() % 5 == 0 && !kana ? "\r\n" : "\n";
    }
    return file;
}

// Runs of whole lines converted in one go across their line ends, for every output code and
// input assumption, against convert_line line by line.
TEST(reencode_fast_path, runs_of_lines_match_convert_line)
{
    std::mt19937 random(515);
    const std::string file = pair_lines_file(random);
    for (const text_code assumption : {code_jis, code_sjis, code_euc}) {
        for (const auto& writer : writers) {
            const std::string expected = expected_output(file, writer.code, assumption);
            for (const std::size_t block_size : {std::size_t{97}, std::size_t{1} << 20}) {
                SCOPED_TRACE(std::string(writer.name) + ", assumption " + std::to_string(assumption) +
                             ", block " + std::to_string(block_size));
                const std::string actual = stream_output(file, writer.code, assumption, block_size, 1 << 16);
                if (actual != expected)
                    ADD_FAILURE() << first_difference(actual, expected);
            }
        }
    }
}

// With a code forced (--from) or undecided lines read by their context (--context), the
// runs of every level read the lines as the reading does line by line, written by the
// plain writers.
TEST(reencode_fast_path, runs_read_lines_as_from_and_context_say)
{
    std::mt19937 random(519);
    const std::string file = pair_lines_file(random) + pair_lines_file(random, true);
    std::string text;  // the text-mode lines
    for (const char b : file) {
        if (b == 0x1A)
            break;
        if (b != '\r')
            text += b;
    }
    std::vector<stream_reading> readings;
    for (const text_code forced : {code_sjis, code_euc, code_jis, code_utf8})
        readings.push_back(stream_reading{code_sjis, forced});
    for (const text_code assumption : {code_jis, code_sjis, code_euc})
        readings.push_back(stream_reading{assumption, code_undecided, true});
    for (const stream_reading& reading : readings) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(writer.name) + ", forced " + std::to_string(reading.forced) + ", assumption " +
                         std::to_string(reading.input_assumption));
            stream_reading by_line = reading;
            std::string expected;
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t lf = std::min(text.find('\n', start), text.size());
                const std::string_view line = std::string_view(text).substr(start, lf - start);
                const text_code code = by_line.code_of(line);
                expected += code == code_ascii || code == code_not_text ? std::string(line)
                                                                        : plain_write_line(line, code, writer.code);
                expected += line_end;
                start = lf + 1;
            }
            const std::string actual = stream_output(file, writer.code, reading, std::size_t{1} << 20, 1 << 16);
            if (actual != expected)
                ADD_FAILURE() << first_difference(actual, expected);
        }
    }
}

// convert_stream on file against convert_line line by line, for every output code and
// input assumption.
void expect_stream_matches_lines(const std::string& file)
{
    for (const text_code assumption : {code_jis, code_sjis, code_euc}) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(writer.name) + ", assumption " + std::to_string(assumption));
            const std::string actual = stream_output(file, writer.code, assumption, std::size_t{1} << 20, 1 << 16);
            const std::string expected = expected_output(file, writer.code, assumption);
            if (actual != expected)
                ADD_FAILURE() << first_difference(actual, expected);
        }
    }
}

// Lines around blocks of printable ASCII, which the JIS-output run copies whole, at every
// offset in a block: a kanji pair just before such a block or across its start, a line with
// only pairs that both codes allow before one, and a settled line whose end falls in one,
// followed by an undecided line.
TEST(reencode_fast_path, runs_across_plain_blocks_match_convert_line)
{
    std::string file;
    for (const char* const pairs : {"88 9F", "88 40", "B0 A1"}) {  // pairs only Shift JIS or EUC-JP has
        for (std::size_t pad = 0; pad < 70; ++pad) {
            const std::string a(pad, 'a');
            file += a + from_hex(pairs) + std::string(40, 'c') + "\n";
            file += from_hex("E0 E0 E0 E0") + a + std::string(40, 'd') + "\n";
            file += from_hex(pairs) + a + "\n" + from_hex("E0 E0 E0 E0") + std::string(40, 'e') + "\n";
        }
    }
    expect_stream_matches_lines(file);
}

// TAB, which the runs take as a byte of its own but into JIS, at every offset in a block:
// before and after the pair that settles a line, in lines whose pairs both codes allow, at a
// line's end (where JIS closes the line), after a lead that then has no trail, before CR LF.
TEST(reencode_fast_path, runs_with_tabs_match_convert_line)
{
    std::string file;
    for (const char* const pairs : {"88 9F", "B0 A1", "E0 E0"}) {  // Shift JIS, EUC-JP, either
        for (std::size_t pad = 0; pad < 70; ++pad) {
            const std::string a(pad % 37, 'a');
            file += a + "\t" + from_hex(pairs) + std::string(pad % 5, '\t') + from_hex(pairs) + "\n";
            file += from_hex(pairs) + a + "\t" + from_hex("82 A0 A4 A2") + std::string(40, 'c') + "\t\n";
            file += a + from_hex(pairs) + "\t" + (pad % 2 == 0 ? "\r\n" : "\n");
            file += a + from_hex("88") + "\t" + from_hex(pairs) + "\n";
        }
    }
    // JIS: TAB in ASCII before and after a kanji run, before a line end, and inside a kanji
    // run, which it ends.
    for (std::size_t pad = 0; pad < 70; ++pad) {
        const std::string a(pad % 37, 'a');
        file += a + "\t" + from_hex("1B 24 42 30 21 1B 28 42") + "\tb\t" + from_hex("1B 24 42 30 21 1B 28 42") + "\n";
        file += from_hex("1B 24 42 30 21 1B 28 42") + a + "\t\n";
        file += a + from_hex("1B 24 42 30 21 09 30 21 1B 28 42") + "c\n";
    }
    expect_stream_matches_lines(file);
}

// JIS output of blocks with from none to every byte a switch between ASCII and kanji: runs
// of one to three pairs and of one to three ASCII bytes, at every offset in a block, with a
// kanji run at a line's start and at its end, before a CR LF or a line feed.
TEST(reencode_fast_path, runs_with_switches_at_every_byte_match_convert_line)
{
    std::string file;
    for (std::size_t pad = 0; pad < 70; ++pad) {
        for (std::size_t pairs = 1; pairs <= 3; ++pairs) {
            for (std::size_t ascii = 1; ascii <= 3; ++ascii) {
                std::string line = std::string(pad % 7, 'a');
                while (line.size() < pad + 48) {
                    for (std::size_t k = 0; k < pairs; ++k)
                        line += from_hex(k % 2 == 0 ? "88 9F" : "82 A0");
                    line += std::string(ascii, 'b');
                }
                file += line + from_hex(pad % 2 == 0 ? "88 9F 0D 0A" : "82 A0 0A");
                file += from_hex("88 9F") + std::string(pad, 'c') + "\n";
            }
        }
    }
    expect_stream_matches_lines(file);
}

// JIS lines with escapes at every offset in a block, so that blocks stop at them and go on
// after them, and escapes that the block's end or the input's end cuts: both escapes of each
// set, escapes that keep the set, JIS X 0212 (which the runs leave to the line loop), a kanji
// run that a line end closes, with and without CR LF, and a lone byte in a kanji run.
TEST(reencode_fast_path, jis_runs_with_escapes_at_every_offset_match_convert_line)
{
    const char* const pieces[] = {
        "1B 24 42 30 21 25 22 1B 28 42",        // ESC $ B, two pairs, ESC ( B
        "1B 24 40 30 21 1B 28 4A 5C",           // ESC $ @, a pair, ESC ( J and its yen sign
        "1B 24 42 30 21 25 22 30 21",           // a kanji run up to the line end
        "1B 24 42 1B 24 42 30 21 1B 28 42 1B 28 42",  // escapes that keep the set
        "1B 24 28 44 30 21 1B 28 42",           // JIS X 0212
        "1B 24 42 30 21 25 1B 28 42",           // a lone byte before the escape
    };
    std::string file;
    for (std::size_t pad = 0; pad < 70; ++pad) {
        for (const char* const piece : pieces) {
            const std::string a(pad, 'a');
            file += a + from_hex(piece) + "b" + (pad % 3 == 0 ? "\r\n" : "\n");
            file += a + from_hex(piece) + from_hex(piece) + "\n";
        }
    }
    expect_stream_matches_lines(file);
    for (const char* const end : {"1B", "1B 24", "1B 24 42", "1B 24 42 30", "1B 24 42 30 21"})
        expect_stream_matches_lines(file + std::string(40, 'c') + from_hex(end));
}

// JIS lines whose blocks hold several escapes each, which runs may take whole, two blocks a
// step, with an odd piece at every offset of a step: a kanji run that crosses a step's end,
// ESC $ @ and ESC ( J, escapes that keep the set, JIS X 0212 and the escape of half-width
// katakana (which the runs leave to the line loop), a lone byte, TAB and a control byte in a
// kanji run, a kanji run that its line end closes, with and without CR LF, and escapes cut
// by the input's end.
TEST(reencode_fast_path, jis_runs_with_escapes_in_every_block_match_convert_line)
{
    const std::string usual = from_hex("78 79 1B 24 42 30 21 25 22 3B 7A 1B 28 42 7A 1B 24 42 40 21 1B 28 42 20");
    const char* const pieces[] = {
        "1B 24 42 30 21 30 22 30 23 30 24 30 25 30 26 30 27 30 28 30 29 30 2A 1B 28 42",
        "1B 24 40 30 21 1B 28 4A 5C",
        "1B 24 42 1B 24 42 30 21 1B 28 42 1B 28 42",
        "1B 24 28 44 30 21 1B 28 42",
        "1B 28 49 21 22 1B 28 42",
        "1B 24 42 30 21 25 1B 28 42",
        "1B 24 42 30 21 09 30 21 1B 28 42",
        "1B 24 42 30 21 01 30 21 1B 28 42",
        "61 1B 1B 24 42 30 21 1B 28 42",
    };
    std::string file;
    for (std::size_t pad = 0; pad < 130; ++pad) {
        for (const char* const piece : pieces) {
            const std::string a(pad, 'a');
            file += a + usual + usual + usual + from_hex(piece) + usual + usual + (pad % 3 == 0 ? "\r\n" : "\n");
            file += a + usual + usual + from_hex("1B 24 42 30 21 25 22") + (pad % 2 == 0 ? "\r\n" : "\n");
        }
    }
    expect_stream_matches_lines(file);
    for (const char* const end : {"1B", "1B 24", "1B 24 42", "1B 24 42 30", "1B 24 42 30 21"}) {
        for (std::size_t pad = 0; pad < 70; pad += 23)
            expect_stream_matches_lines(file + std::string(pad, 'c') + usual + usual + usual + from_hex(end));
    }
}

// Runs of lines with half-width katakana in the Shift JIS lines, which runs widen where they
// stand.
TEST(reencode_fast_path, runs_with_kana_match_convert_line)
{
    // First a katakana with its sound mark after a settling pair, at every offset in a block.
    std::string file;
    for (std::size_t pad = 0; pad < 70; ++pad)
        file += from_hex("8C C2") + std::string(pad, 'a') + from_hex("B6 DE CA DF B3 DE 8C C2 8C C2") +
                std::string(40, 'b') + "\n";
    std::mt19937 random(516);
    file += pair_lines_file(random, true);
    expect_stream_matches_lines(file);
}

// Half-width katakana after each kind of first pair of a line, which tells whether the line
// is Shift JIS before it: a pair only Shift JIS has, one that is also a UTF-8 lead and
// settles by its trail, pairs both codes allow before a settling one or alone, none. Each at
// every offset in a block, so that the katakana and its sound mark fall on either side of
// the block's end, with the mark cut from it by the line end, before CR LF and at the end.
TEST(reencode_fast_path, runs_with_kana_after_each_first_pair_match_convert_line)
{
    const char* const firsts[] = {
        "8C C2",        // a lead only Shift JIS has
        "E9 40",        // a UTF-8 lead, its trail only Shift JIS has
        "E0 E0 88 9F",  // a pair both codes allow, then a settling one
        "E0 E0",        // a pair both codes allow, alone
        "",             // no pair
    };
    const char* const kana[] = {
        "B6 DE 0A",        // a sound mark the katakana takes, before the line end
        "B6 0A DE CA 0A",  // the mark cut from it by the line end
        "CA DF 0D 0A",     // before CR LF
        "B3 DE B1",        // two, at the input's end where last
        "B1 B2 DE B3 DF B4 0A",  // a run of them, marks between
    };
    std::string file;
    for (const char* const first : firsts) {
        for (const char* const k : kana) {
            for (std::size_t pad = 0; pad < 70; ++pad)
                file += std::string(pad % 7, 'a') + from_hex(first) + std::string(pad, 'b') + from_hex(k);
        }
    }
    expect_stream_matches_lines(file);
    // A run of them up to the input's end, which the blocks do not reach.
    std::string run = from_hex("8C C2");
    for (std::size_t length = 0; length < 40; ++length) {
        run += from_hex(length % 3 == 2 ? "DE" : "B6");
        expect_stream_matches_lines(file + run);
    }
}

// Lines whose pairs and ASCII alternate in short stretches, which UTF-8 output writes a
// block at a time, each character in its place: at every offset in a block, so that pairs
// cross the block's end, with LF and CR LF line ends inside a block, pairs that write two
// bytes of UTF-8 or that have no code point, IBM extensions and half-width katakana.
TEST(reencode_fast_path, runs_of_short_stretches_match_convert_line)
{
    const char* const sjis_pieces[] = {
        "88 9F 41 82 A0 82 A2 42 43 90 90",  // kanji, hiragana and ASCII in turn
        "81 7E 88 9F 81 80 44",              // the multiplication and division signs: two bytes
        "85 40 88 9F 45 86 9F",              // pairs of rows without characters
        "FA 40 88 9F 46 ED 40",              // IBM extensions
        "B6 DE 88 9F 47 CA DF",              // half-width katakana
    };
    const char* const euc_pieces[] = {
        "B0 A1 41 A4 A2 A4 A4 42 43 C0 B5",
        "A1 DF B0 A1 A1 E0 44",
        "A9 A1 B0 A1 45 AD A1",
        "8E B6 8E DE B0 A1 46",
    };
    std::string file;
    for (std::size_t pad = 0; pad < 70; ++pad) {
        const std::string a(pad % 35, 'a');
        for (const char* piece : sjis_pieces)
            file += a + from_hex("88 9F") + from_hex(piece) + a + (pad % 3 == 0 ? "\r\n" : "\n");
        for (const char* piece : euc_pieces)
            file += a + from_hex("B0 A1") + from_hex(piece) + a + (pad % 3 == 1 ? "\r\n" : "\n");
        file += a + from_hex("88 9F 82 A0") + std::string(pad, 'b') + "\n";
    }
    expect_stream_matches_lines(file);
}

// UTF-8 lines among Shift JIS and EUC-JP ones, whose last character the line end cuts
// short, with and without the 0x0D of a CR LF, which the line reader drops: the detector
// reads them as UTF-8, so the runs must not take them.
TEST(reencode_fast_path, runs_leave_cut_utf8_lines)
{
    const std::string sjis = from_hex("82 A0 88 9F 41 42 82 A2");
    const std::string euc = from_hex("A4 A2 B0 A1 41 42 A4 A4");
    const char* const utf8_lines[] = {
        "32 EF BD B7 EF BE 9E 20 EF BE 8A EF BE 9F EF BE",  // ｷﾞ ﾊﾟ, then EF BE cut short
        "41 E5 90 8D E5 89 8D E5 90",                       // A名前, then a kanji cut short
        "E3 81 82 20 F0 9F 98",                             // あ, then four bytes cut short
    };
    std::string file;
    for (int round = 0; round < 40; ++round) {
        for (const char* utf8 : utf8_lines) {
            file += (round % 2 == 0 ? sjis : euc) + "\n" + sjis + "\r\n";
            file += from_hex(utf8) + (round % 3 == 0 ? "\n" : "\r\n");
        }
    }
    expect_stream_matches_lines(file);
}

// UTF-8 lines whose bytes the runs of the other codes would take as their own, with their
// first lead at every offset in a block: after printable ASCII that the JIS-output run copies
// whole, and after a line ending in CR LF or LF, in Shift JIS and EUC-JP runs.
TEST(reencode_fast_path, runs_end_at_utf8_lines_at_every_offset)
{
    const std::string sjis = from_hex("88 9F 41");     // a pair only Shift JIS has
    const std::string euc = from_hex("B0 A1 41");      // a pair only EUC-JP has
    const std::string as_sjis = from_hex("E3 81 82 E3 81 84");  // あい: Shift JIS pairs
    const std::string as_euc = from_hex("E4 BD B3 E4 BD B3");   // 佳佳: EUC-JP pairs
    const std::string two_then_three = from_hex("C3 A9 E4 BD B3");  // é佳: a lead of two bytes first
    std::string file;
    for (std::size_t pad = 0; pad < 70; ++pad) {
        const std::string a(pad, 'a');
        const char* const end = pad % 2 == 0 ? "\n" : "\r\n";
        const char* const other_end = pad % 2 == 0 ? "\r\n" : "\n";
        file += sjis + end + a + as_sjis + "b\n" + sjis + other_end + as_sjis + a + end;
        file += euc + end + a + as_euc + "b\n" + euc + other_end + as_euc + a + end;
        file += euc + end + a + two_then_three + "b\n" + euc + other_end + two_then_three + a + end;
    }
    expect_stream_matches_lines(file);
}

// Lines that open as UTF-8 does, at their first byte from 0x80 up, after a line of each
// code whose run leaves them without telling their code: UTF-8 lines, whole, damaged but
// mostly UTF-8, or with ASCII after one character, and lines of Shift JIS and EUC-JP pairs
// whose first three bytes are a well-formed UTF-8 sequence, with printable ASCII before
// them of every length up to past a block.
TEST(reencode_fast_path, lines_that_open_as_utf8_match_convert_line)
{
    const char* const before[] = {
        "1B 24 42 30 21 1B 28 42 41",  // JIS
        "88 9F 41",                    // a pair only Shift JIS has
        "B0 A1 41",                    // a pair only EUC-JP has
        "E3 81 82 E3 81 84",           // あい
    };
    const char* const opening[] = {
        "E3 81 82 E3 81 84",                    // あい
        "E4 BD B3 41 42",                       // 佳AB
        "E3 81 82 E3 81 FF E3 81 84 E3 81 86",  // あ, a broken character, いう
        "E3 A1 A2 C0 B0 A1",                    // EUC-JP pairs, the last only EUC-JP has
        "E3 81 82 E0 88 9F",                    // Shift JIS pairs, the first only Shift JIS has
        "E3 81 82 1B 24 42 30 21 1B 28 42",     // あ, then a kanji run's escapes
    };
    std::string file;
    for (std::size_t pad = 0; pad < 70; pad += 3) {
        for (const char* const line : before) {
            for (const char* const opens : opening)
                file += from_hex(line) + "\n" + from_hex(line) + "\n" + std::string(pad, 'a') + from_hex(opens) + "\n";
        }
    }
    expect_stream_matches_lines(file);
}

// A run that refuses a line may say what the detector reads it as, so that the next run is
// chosen without reading the line again: where it says so, the detector agrees. Runs start
// at every line of files in every code, with and without katakana and CR LF line ends.
TEST(reencode_fast_path, refused_lines_read_as_runs_say)
{
    const fast_kernels& kernels = active_kernels();
    if (!kernels.has_runs)
        GTEST_SKIP() << "no runs of lines at this vector level";
    struct named_run {
        const char* name;
        run_fn run;
    };
    const named_run runs[] = {
        {"SJIS to EUC", kernels.run_for(code_sjis, code_euc, false, false)},
        {"SJIS to SJIS, settling", kernels.run_for(code_sjis, code_sjis, true, false)},
        {"SJIS to SJIS, CR LF", kernels.run_for(code_sjis, code_sjis, false, true)},
        {"EUC to SJIS, settling", kernels.run_for(code_euc, code_sjis, true, false)},
        {"EUC to EUC", kernels.run_for(code_euc, code_euc, false, false)},
        {"EUC to SJIS, settling, CR LF", kernels.run_for(code_euc, code_sjis, true, true)},
        {"JIS to SJIS", kernels.run_for(code_jis, code_sjis, false, false)},
        {"JIS to EUC", kernels.run_for(code_jis, code_euc, false, false)},
    };
    std::mt19937 random(517);
    const std::string file = pair_lines_file(random) + pair_lines_file(random, true);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    std::vector<std::uint8_t> out(4 * 4096 + 64);
    for (const auto& run : runs) {
        if (run.run == nullptr)
            continue;  // a level may write such lines by the line loop instead
        std::size_t told = 0;
        for (std::size_t start = 0; start < file.size(); start = std::min(file.find('\n', start), file.size()) + 1) {
            const run_extent done = run.run(bytes + start, std::min<std::size_t>(file.size() - start, 4096), out.data(), run_mode{});
            if (!done.refused() || done.next_code() == code_undecided)
                continue;
            ++told;
            const std::size_t line = start + done.in();
            const std::size_t lf = std::min(file.find('\n', line), file.size());
            const std::string_view refused(file.data() + line, lf - line);
            EXPECT_EQ(done.next_code(), detect_code(refused)) << run.name << ", line " << to_hex(std::string(refused));
        }
        // Each run says it for enough lines that the test means something.
        EXPECT_GT(told, 100u) << run.name;
    }
}

// Runs of lines to UTF-8, each on lines it takes whole, with the output expected from the
// system's codecs: a line of filler without its line end follows, which no run takes. The
// output has exactly run_room bytes, and the bytes after them must stay as they were.
TEST(reencode_fast_path, utf8_runs_write_what_codecs_give)
{
    const fast_kernels& kernels = active_kernels();
    if (!kernels.has_runs)
        GTEST_SKIP() << "no runs of lines at this vector level";
    struct run_case {
        const char* name;
        text_code from;
        bool must_settle;
        bool crlf;
        const char* input;
        std::size_t taken;  // the bytes of the lines the run takes
        const char* expected;
    };
    const run_case cases[] = {
        {"Shift JIS pairs across block ends, two- and three-byte output", code_sjis, false, false,
         "61 62 93 FA 96 7B 8C EA 82 CC 83 65 83 4C 83 58 83 67 93 FA 96 7B 8C EA 82 CC 83 65 83 4C "
         "83 58 83 67 93 FA 96 7B 8C EA 82 CC 83 65 83 4C 83 58 83 67 83 BF 83 C0 83 C1 81 7E 81 80 "
         "8A BF 8E 9A 0A 78 93 8C 8B 9E 93 73 93 8C 8B 9E 93 73 93 8C 8B 9E 93 73 93 8C 8B 9E 93 73 "
         "93 8C 8B 9E 93 73 93 8C 8B 9E 93 73 93 8C 8B 9E 93 73 20 65 6E 64 0A",
         113,
         "61 62 E6 97 A5 E6 9C AC E8 AA 9E E3 81 AE E3 83 86 E3 82 AD E3 82 B9 E3 83 88 E6 97 A5 E6 "
         "9C AC E8 AA 9E E3 81 AE E3 83 86 E3 82 AD E3 82 B9 E3 83 88 E6 97 A5 E6 9C AC E8 AA 9E E3 "
         "81 AE E3 83 86 E3 82 AD E3 82 B9 E3 83 88 CE B1 CE B2 CE B3 C3 97 C3 B7 E6 BC A2 E5 AD 97 "
         "0A 78 E6 9D B1 E4 BA AC E9 83 BD E6 9D B1 E4 BA AC E9 83 BD E6 9D B1 E4 BA AC E9 83 BD E6 "
         "9D B1 E4 BA AC E9 83 BD E6 9D B1 E4 BA AC E9 83 BD E6 9D B1 E4 BA AC E9 83 BD E6 9D B1 E4 "
         "BA AC E9 83 BD 20 65 6E 64 0A"},
        {"Shift JIS half-width katakana, with and without sound marks, widened", code_sjis, false, false,
         "93 FA B6 DE B7 DE CE DF CA DF B1 B2 B3 96 7B 6F 6B 0A 8C EA 20 20 C3 DE B0 C0 CD DE B0 BD "
         "0A",
         31,
         "E6 97 A5 E3 82 AC E3 82 AE E3 83 9D E3 83 91 E3 82 A2 E3 82 A4 E3 82 A6 E6 9C AC 6F 6B 0A "
         "E8 AA 9E 20 20 E3 83 87 E3 83 BC E3 82 BF E3 83 99 E3 83 BC E3 82 B9 0A"},
        {"Shift JIS lines ending in CR LF", code_sjis, false, true,
         "89 FC 8D 73 82 CD 43 52 20 4C 46 0D 0A 61 73 63 69 69 20 82 C6 8A BF 8E 9A 82 C6 8A BF 8E "
         "9A 82 C6 8A BF 8E 9A 82 C6 8A BF 8E 9A 82 C6 8A BF 8E 9A 0D 0A 8E 4F 8D 73 96 DA 0D 0A",
         59,
         "E6 94 B9 E8 A1 8C E3 81 AF 43 52 20 4C 46 0A 61 73 63 69 69 20 E3 81 A8 E6 BC A2 E5 AD 97 "
         "E3 81 A8 E6 BC A2 E5 AD 97 E3 81 A8 E6 BC A2 E5 AD 97 E3 81 A8 E6 BC A2 E5 AD 97 E3 81 A8 "
         "E6 BC A2 E5 AD 97 0A E4 B8 89 E8 A1 8C E7 9B AE 0A"},
        {"EUC-JP pairs with two-byte output in a stretch", code_euc, false, false,
         "A6 A1 A6 A2 A6 A3 A6 A4 B4 C1 BB FA A4 AB A4 CA 20 78 0A BB EE B8 B3 BB EE B8 B3 BB EE B8 "
         "B3 BB EE B8 B3 BB EE B8 B3 BB EE B8 B3 BB EE B8 B3 BB EE B8 B3 BB EE B8 B3 A6 D8 0A",
         58,
         "CE 91 CE 92 CE 93 CE 94 E6 BC A2 E5 AD 97 E3 81 8B E3 81 AA 20 78 0A E8 A9 A6 E9 A8 93 E8 "
         "A9 A6 E9 A8 93 E8 A9 A6 E9 A8 93 E8 A9 A6 E9 A8 93 E8 A9 A6 E9 A8 93 E8 A9 A6 E9 A8 93 E8 "
         "A9 A6 E9 A8 93 E8 A9 A6 E9 A8 93 E8 A9 A6 E9 A8 93 CF 89 0A"},
        {"JIS kanji runs with two-byte output, one ending at its line end", code_jis, false, false,
         "1B 24 42 34 41 3B 7A 26 21 26 22 26 23 1B 28 42 20 61 73 63 69 69 0A 1B 24 42 46 7C 4B 5C "
         "38 6C 46 7C 4B 5C 38 6C 46 7C 4B 5C 38 6C 46 7C 4B 5C 38 6C 46 7C 4B 5C 38 6C 46 7C 4B 5C "
         "38 6C 46 7C 4B 5C 38 6C 46 7C 4B 5C 38 6C 0A 1B 24 42 23 61 23 62 1B 28 42 0A",
         86,
         "E6 BC A2 E5 AD 97 CE 91 CE 92 CE 93 20 61 73 63 69 69 0A E6 97 A5 E6 9C AC E8 AA 9E E6 97 "
         "A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C "
         "AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA "
         "9E 0A EF BD 81 EF BD 82 0A"},
        {"EUC-JP, settling: the line whose pairs both codes allow is left, in the block of a settled one",
         code_euc, true, false,
         "A4 A2 A4 A4 A4 A6 A4 A2 A4 A4 A4 A6 20 73 65 74 74 6C 65 64 0A E0 E0 E0 E0 20 78 0A B4 C1 "
         "BB FA B4 C1 BB FA B4 C1 BB FA B4 C1 BB FA B4 C1 BB FA B4 C1 BB FA B4 C1 BB FA B4 C1 BB FA "
         "B4 C1 BB FA B4 C1 BB FA 0A",
         21,
         "E3 81 82 E3 81 84 E3 81 86 E3 81 82 E3 81 84 E3 81 86 20 73 65 74 74 6C 65 64 0A"}
    };
    for (const auto& c : cases) {
        // A level may write some of these lines by the line loop instead.
        const run_fn run = kernels.run_for(c.from, code_utf8, c.must_settle, c.crlf);
        if (run == nullptr)
            continue;
        const std::string input = from_hex(c.input) + std::string(70, 'z');
        const std::size_t room = run_room(code_utf8, input.size());
        std::vector<std::uint8_t> out(room + 64, 0xA5);
        const run_extent done = run(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), out.data(), run_mode{});
        const std::string written(reinterpret_cast<const char*>(out.data()), std::min(done.out(), room));
        EXPECT_EQ(done.in(), c.taken) << c.name;
        EXPECT_EQ(to_hex(written), to_hex(from_hex(c.expected))) << c.name;
        const auto untouched = [](std::uint8_t b) { return b == 0xA5; };
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(room), out.end(), untouched))
            << c.name << ": written past the room";
    }
}

// Lines that UTF-8 output writes as they came in, long leads of every kind among them: E0
// and ED, four bytes, two bytes beside a long lead, full-width forms and U+FFFD after EF.
const char* const same_utf8_lines_pool[] = {
    "E6 97 A5 E6 9C AC E8 AA 9E",           // 日本語
    "41 42 43 20 E3 81 82 09 E3 81 84",     // ABC あ TAB い
    "E0 A4 85 E3 81 82", "ED 95 9C 41",     // अあ, 한A
    "F0 9F 98 80 41",                       // 😀A
    "63 61 66 C3 A9 20 E6 97 A5",           // café 日
    "EF BC 88 EF BC 89 EF BF BD",           // （）U+FFFD
    "", "61 73 63 69 69 20 6C 69 6E 65",    // an empty line, ASCII
};

// The same lines, cycled, to at least size bytes.
std::string same_utf8_text(std::size_t size, std::size_t first = 0)
{
    std::string text;
    for (std::size_t i = first; text.size() < size; ++i)
        text += from_hex(same_utf8_lines_pool[i % std::size(same_utf8_lines_pool)]) + "\n";
    return text;
}

// Lines that the quickest steps take.
std::string quick_utf8_lines()
{
    std::string lines;
    for (int i = 0; i < 8; ++i)
        lines += from_hex("E6 97 A5 E6 9C AC E8 AA 9E") + "\n";
    return lines;
}

// Such lines of every kind, then quick ones, then pad bytes of ASCII in a line: what goes
// before a line that changes.
std::string same_utf8_lines_before(std::size_t pad)
{
    return same_utf8_text(200) + quick_utf8_lines() + std::string(pad, 'a') + "\n";
}

// The size of the lines at the start of text that the search takes, with the copy it makes
// of them checked against the text.
std::size_t same_lines_taken(const fast_kernels& kernels, std::string_view text)
{
    std::string copy(text.size(), '\0');
    const std::size_t taken = kernels.same_utf8_lines(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                                      reinterpret_cast<std::uint8_t*>(copy.data()));
    EXPECT_TRUE(taken > text.size() || copy.substr(0, taken) == text.substr(0, taken))
        << "the copy of the lines taken differs:\n" << to_hex(text);
    return taken;
}

// Lines that the search for UTF-8 lines going out as they are must stop at: at every offset
// in a block, after lines it passes and before more of them. It must take every line before.
TEST(reencode_fast_path, same_utf8_lines_stop_at_a_line_that_changes)
{
    const fast_kernels& kernels = active_kernels();
    if (kernels.same_utf8_lines == nullptr)
        GTEST_SKIP() << "no search for such lines at this vector level";
    const struct {
        const char* name;
        const char* line;
    } stops[] = {
        {"two-byte UTF-8 only, read as EUC-JP", "32 34 32 09 C2 A2"},  // 242 TAB ¢
        {"half-width katakana", "E6 97 A5 EF BD B1"},                   // 日ｱ
        {"half-width sound mark", "EF BE 9E 41"},
        {"a CR before the LF", "E6 97 A5 0D"},
        {"an end-of-file mark", "41 1A 42"},
        {"JIS escapes", "1B 24 42 30 21 1B 28 42"},
        {"a lead cut short inside the line", "E3 81 41 E3 81 82"},
        {"a two-byte lead without a continuation", "C2 41 E3 81 82"},
        {"a four-byte lead without a continuation", "F0 41 E3 81 82"},
        {"a surrogate", "ED A0 80 E3 81 82"},
        {"an overlong form", "E0 80 80 E3 81 82"},
        {"above U+10FFFF", "F4 90 80 80 E3 81 82"},
        {"a stray continuation", "E3 81 82 82"},
        {"Shift JIS", "88 9F 82 A0"},
        {"EUC-JP", "B0 A1 A4 A2"},
    };
    const auto expect_stop = [&](const std::string& name, const std::string& line) {
        for (std::size_t pad = 0; pad < 70; ++pad) {
            const std::string before = same_utf8_lines_before(pad);
            const std::string file = before + line + "\n" + quick_utf8_lines() + same_utf8_text(200);
            const std::size_t taken = same_lines_taken(kernels, file);
            ASSERT_EQ(taken, before.size()) << name << ", pad " << pad << ":\n" << to_hex(file);
        }
    };
    for (const auto& stop : stops)
        expect_stop(stop.name, from_hex(stop.line));
    // A half-width katakana, a surrogate and an overlong form at every distance after a
    // two-byte character, which sends blocks to the full checks: their first byte falls at
    // the end of those blocks too.
    for (const char* const stop : {"EF BD B1", "ED A0 80 E3 81 82", "E0 80 80 E3 81 82"}) {
        for (std::size_t gap = 0; gap < 70; ++gap)
            expect_stop(std::string(stop) + ", " + std::to_string(gap) + " bytes after é",
                        from_hex("C3 A9") + std::string(gap, 'b') + from_hex(stop));
    }
    // Without such a line, every line that ends before the last 32 bytes.
    for (std::size_t size = 0; size < 400; size += 7) {
        const std::string file = same_utf8_text(size, size);
        const std::size_t taken = same_lines_taken(kernels, file);
        const std::size_t last_sure = file.size() < 33 ? 0 : file.rfind('\n', file.size() - 33);
        const std::size_t at_least = last_sure == std::string::npos || file.size() < 33 ? 0 : last_sure + 1;
        ASSERT_TRUE(taken >= at_least && taken <= file.size() && (taken == 0 || file[taken - 1] == '\n'))
            << "took " << taken << " of " << file.size() << ":\n" << to_hex(file);
    }
}

// Pseudo-random UTF-8 lines, some with a fault among their characters, searched from each
// line on that the search before stopped at, as the stream does: every line it passes must
// come out of convert_line as it went in, under every input assumption.
TEST(reencode_fast_path, same_utf8_lines_pass_only_lines_that_stay)
{
    const fast_kernels& kernels = active_kernels();
    if (kernels.same_utf8_lines == nullptr)
        GTEST_SKIP() << "no search for such lines at this vector level";
    const char* const characters[] = {
        "20", "E3 81 82", "E6 97 A5", "E3 80 80", "EF BC 88", "EF BF BD",  // space, あ 日　（ U+FFFD
        "E0 A4 85", "ED 95 9C", "F0 9F 98 80", "09", "41", "C3 A9", "CE B1",  // अ 한 😀 TAB A é α
    };
    constexpr std::size_t short_ones = 4;  // the characters of no more than two bytes, at the end
    const char* const faults[] = {
        "82", "82 82", "E3", "E3 81", "C2", "F0 9F", "ED A0 80", "E0 80 80", "C0 80", "F4 90 80 80",
        "EF BD B1", "EF BE 9E", "0D", "1A", "1B", "07", "C2 A2", "88 9F",
    };
    std::mt19937 random(73);
    std::size_t passed = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string file;
        const int line_count = 1 + static_cast<int>(random() % 60);
        for (int l = 0; l < line_count; ++l) {
            // Some lines of one- and two-byte characters only, which may be read in another code.
            const bool short_only = random() % 4 == 0;
            const std::size_t length = random() % 40;
            for (std::size_t c = 0; c < length; ++c) {
                const std::size_t pick = short_only ? std::size(characters) - 1 - random() % short_ones
                                                    : random() % std::size(characters);
                file += from_hex(random() % 150 == 0 ? faults[random() % std::size(faults)] : characters[pick]);
            }
            file += "\n";
        }
        for (std::size_t from = 0; from < file.size();) {
            const std::string_view rest = std::string_view(file).substr(from);
            const std::size_t taken = same_lines_taken(kernels, rest);
            ASSERT_TRUE(taken <= rest.size() && (taken == 0 || rest[taken - 1] == '\n')) << to_hex(rest);
            for (std::size_t start = 0; start < taken;) {
                const std::size_t lf = rest.find('\n', start);
                const std::string_view line = rest.substr(start, lf - start);
                ASSERT_EQ(line.find_first_of("\r\x1A"), std::string_view::npos) << to_hex(line);
                for (const text_code assumption : {code_jis, code_sjis, code_euc})
                    ASSERT_EQ(to_hex(convert_line(line, code_utf8, assumption)), to_hex(line)) << "in\n" << to_hex(rest);
                start = lf + 1;
            }
            passed += taken;
            from += taken == rest.size() ? taken : rest.find('\n', taken) + 1;
        }
    }
    EXPECT_GT(passed, 0u) << "the search passed no line";
}

// The same lines through the stream, which writes them as the search copied them where
// there are many (some KB) together, and the lines after.
TEST(reencode_fast_path, same_utf8_lines_in_the_stream_match_convert_line)
{
    std::string file;
    for (const char* const stop : {"32 34 32 09 C2 A2", "E6 97 A5 EF BD B1", "88 9F 82 A0"}) {
        for (std::size_t pad = 0; pad < 70; ++pad)
            file += same_utf8_text(5000, pad) + same_utf8_lines_before(pad) + from_hex(stop) + "\n";
    }
    expect_stream_matches_lines(file);
}

// Every kind of fault that the UTF-8 blocks check for, and the well-formed sequences beside
// each, with the fault at every offset in a block and across the end of one, among UTF-8
// lines that the runs and the search take: every output code against convert_line. A 0A
// in a row ends a line there, a lead cut short before continuations that start the next.
TEST(reencode_fast_path, utf8_faults_at_every_offset_match_convert_line)
{
    const char* const faults[] = {
        "E3 81 41", "C2 41", "F0 9F 98 41",          // a lead, then no continuation
        "41 81 E3 81 82", "E3 81 82 82",             // a continuation after ASCII, one too many
        "C3 A9 A9", "F0 9F 98 80 80",                // one too many after two and four bytes
        "C0 80", "C1 BF", "C2 80",                   // overlong forms of two bytes; U+0080
        "E0 80 80", "E0 9F BF", "E0 A0 80",          // overlong forms of three bytes; U+0800
        "ED A0 80", "ED BF BF", "ED 9F BF",          // surrogates; U+D7FF
        "F0 80 80 80", "F0 8F BF BF", "F0 90 80 80",  // overlong forms of four bytes; U+10000
        "F4 90 80 80", "F4 BF BF BF", "F4 8F BF BF",  // above U+10FFFF; U+10FFFF
        "F5 80 80 80", "F8 88 80 80 80", "FF",       // bytes no sequence starts with
        "E3 0A 81", "E3 81 0A 82", "F0 0A 80 80",  // leads cut short by the line end, then
        "F0 9F 0A 98", "F0 9F 98 0A 80",           // the continuations they lack
        "C2 0A 80", "E3 0A 41 81",
    };
    std::string file;
    for (const char* const fault : faults) {
        for (std::size_t pad = 0; pad < 70; ++pad)
            file += from_hex("E6 97 A5 E6 9C AC 0A E8 AA 9E") + std::string(pad, 'a') + from_hex(fault) +
                    from_hex("E6 97 A5 0A");
    }
    expect_stream_matches_lines(file);
}

// Runs of UTF-8 lines written as Shift JIS, EUC-JP and JIS take each line their blocks
// checked whole and convert it without checking it again: the characters beside each of
// these pieces, with the piece at every offset in a block, so that runs of three-byte
// characters cross the block's end and stop at the line's end, against the reference loop.
// A run takes every such line, and writes within its room.
TEST(reencode_fast_path, checked_utf8_lines_match_plain_loop)
{
    const fast_kernels& kernels = active_kernels();
    const char* const pieces[] = {
        "E6 97 A5 E6 9C AC E8 AA 9E",              // 日本語
        "E3 81 8B E3 82 99 E3 81 AF E3 82 9A",     // か and は with combining sound marks
        "E6 97 A5 E3 82 99 20 E3 82 9A",           // marks after a kanji, after a space
        "EF BD B6 EF BE 9E EF BE 8A EF BE 9F EF BD B1",  // ｶﾞﾊﾟｱ: half-width katakana
        "E6 97 A5 EF BD B6",                       // a kanji, then a katakana that ends the line
        "E4 B8 82 E6 97 A5 E4 B8 82 41",           // 丂, of JIS X 0212, among kanji
        "E0 A0 80 ED 9F BF EF BF BD",              // U+0800, U+D7FF, U+FFFD: no JIS code
        "C3 A9 E6 97 A5 C2 A7",                    // two-byte characters beside a kanji
        "F0 9F 98 80 E6 97 A5 F0 A0 80 8B",        // four-byte characters beside a kanji
        "09 E6 97 A5 09 7F E6 97 A5 7F",           // TAB and DEL beside kanji
        "EF BC A1 EF BD 81 EF BF A5",              // full-width forms after EF BC, EF BD, EF BF
    };
    // Eleven kanji after each piece, more than one decoding step takes, and a line of them
    // after each line, so that a run of them ends at a line end with another just after.
    const std::string kanji = from_hex("E6 BC A2 E5 AD 97 E4 BB AE E5 90 8D E6 BC A2 E5 AD 97 E4 BB AE E5 90 8D "
                                       "E6 BC A2 E5 AD 97 E4 BB AE");
    // Lines of ASCII among them, which go out as they came in, TAB and DEL last too.
    const std::string ascii_lines[] = {"", "x", "ab\tc\t", "de\x7F", std::string(31, 'f'), std::string(65, 'g')};
    std::vector<std::string> lines;
    for (const char* const piece : pieces) {
        for (std::size_t pad = 0; pad < 70; ++pad) {
            lines.push_back(std::string(pad, 'a') + from_hex(piece) + kanji);
            lines.push_back(kanji + std::string(pad % 5, 'b') + from_hex(piece));
            if (pad % 3 == 0)
                lines.push_back(ascii_lines[pad / 3 % std::size(ascii_lines)]);
        }
    }
    std::string file;
    for (const std::string& line : lines)
        file += line + "\n";
    for (const text_code output : {code_jis, code_sjis, code_euc}) {
        SCOPED_TRACE("output " + std::to_string(output));
        std::string expected;
        for (const std::string& line : lines) {
            const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
            expected += (ascii ? line : test::plain_write(output, line, code_utf8)) + "\n";
        }
        const std::string actual = stream_output(file, output, code_sjis, std::size_t{1} << 20, 1 << 16);
        if (actual != expected)
            ADD_FAILURE() << first_difference(actual, expected);
        const run_fn run = kernels.utf8_runs[output - code_jis];
        const std::size_t room = run_room(output, file.size());
        std::vector<std::uint8_t> out(room + 64, 0xA5);
        const run_extent done = run(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), out.data(), run_mode{});
        EXPECT_EQ(done.in(), file.size()) << "the run left lines";
        const std::string written(reinterpret_cast<const char*>(out.data()), std::min(done.out(), room));
        if (written != expected.substr(0, written.size()) || done.in() != file.size())
            ADD_FAILURE() << "run: " << first_difference(written, expected);
        const auto untouched = [](std::uint8_t b) { return b == 0xA5; };
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(room), out.end(), untouched)) << "written past the room";
    }
    // Lines that the runs leave to the detector among them, which end a span of lines: a
    // broken byte, a control, an escape, a line of two-byte characters alone.
    std::string mixed;
    const char* const others[] = {"E3 81 41", "41 01 42", "1B 24 42 30 21 1B 28 42", "C3 A9 C3 A9"};
    for (std::size_t i = 0; i < lines.size(); ++i)
        mixed += lines[i] + "\n" + (i % 7 == 0 ? from_hex(others[i / 7 % std::size(others)]) + "\n" : "");
    expect_stream_matches_lines(mixed);
}

// A line that reads alike in every code (C3 A9: é, ﾃｩ, 辿) is read as UTF-8 after a UTF-8
// line: also where the lines before it are long UTF-8 lines of kanji and ASCII that the
// blocks pass many at a time, with no step per line, and where a line of Shift JIS before
// those (88 9F) settled the lines before as another code. The lines end at every offset in
// a block.
TEST(reencode_fast_path, alike_line_after_long_utf8_lines_matches_convert_line)
{
    std::string kanji;
    for (int i = 0; i < 12; ++i)
        kanji += from_hex("E6 97 A5 E6 9C AC E8 AA 9E") + " ";
    std::string file;
    for (std::size_t pad = 0; pad < 70; ++pad) {
        for (std::size_t lines = 1; lines <= 3; ++lines) {
            for (std::size_t i = 0; i < lines; ++i)
                file += std::string(pad, 'a') + kanji + "\n";
            file += from_hex("C3 A9 C3 A9") + "\n" + from_hex("88 9F 88 A0") + "\n";
        }
    }
    expect_stream_matches_lines(file);
}

// Bytes that break UTF-8 only with what comes after them (a byte no sequence starts with, a
// lead cut short), at every offset in the blocks that follow a line the blocks leave to the
// detector (a control), where the blocks that pass many at a time begin again: each such
// line is read by the detector, in every output code and assumption.
TEST(reencode_fast_path, utf8_faults_after_a_line_left_to_the_detector_match_convert_line)
{
    const char* const faults[] = {"FF 67", "C0 67", "C2 67", "DF 67", "F0 9F 98 67", "F0 9F 67", "F4 67",
                                  "E0 67", "ED 67", "E3 81 67", "EF BD B6"};
    const std::string kanji = from_hex("E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5");
    std::string file;
    for (const char* const fault : faults) {
        for (std::size_t pad = 0; pad < 70; ++pad)
            file += kanji + kanji + "\n" + from_hex("41 01 42") + "\n" + std::string(pad, 'a') + kanji + from_hex(fault) +
                    "tail\n" + kanji + kanji + kanji + "\n";
    }
    expect_stream_matches_lines(file);
}

// JIS output may take more room than a run has for a long line near the end of its input,
// a kanji and a letter in turn, which switch sets at every character: the run takes the
// lines before it, and that line too where it fits, in its room, writing what the reference
// loop writes for each line it takes.
TEST(reencode_fast_path, utf8_runs_to_jis_stop_before_a_line_that_might_not_fit)
{
    const run_fn run = active_kernels().utf8_runs[code_jis - code_jis];
    for (const std::size_t before : {3u, 300u}) {
        for (const std::size_t pairs : {10u, 100u, 400u, 1500u}) {
            SCOPED_TRACE(std::to_string(before) + " lines before, " + std::to_string(pairs) + " pairs");
            std::vector<std::string> lines;
            for (std::size_t i = 0; i < before; ++i)
                lines.push_back(i % 2 == 0 ? from_hex("E6 97 A5 E6 9C AC 20 61") : "plain");
            std::string last;
            for (std::size_t i = 0; i < pairs; ++i)
                last += from_hex("E6 BC A2") + "a";
            lines.push_back(last);
            std::string file;
            std::vector<std::size_t> line_ends;  // the size of the lines up to each one's end
            std::string expected;
            for (const std::string& line : lines) {
                file += line + "\n";
                line_ends.push_back(file.size());
                const bool ascii = line == "plain";
                expected += (ascii ? line : test::plain_write(code_jis, line, code_utf8)) + "\n";
            }
            expect_stream_matches_lines(file);
            const std::size_t room = run_room(code_jis, file.size());
            std::vector<std::uint8_t> out(room + 64, 0xA5);
            const run_extent done = run(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), out.data(), run_mode{});
            EXPECT_TRUE(done.in() == file.size() || done.in() == line_ends[before - 1]) << "took " << done.in();
            const std::string written(reinterpret_cast<const char*>(out.data()), std::min(done.out(), room));
            const std::size_t lines_taken = done.in() == file.size() ? lines.size() : before;
            std::string expected_taken;
            for (std::size_t i = 0, at = 0; i < lines_taken; ++i) {
                const std::size_t lf = expected.find('\n', at);
                expected_taken += expected.substr(at, lf + 1 - at);
                at = lf + 1;
            }
            if (written != expected_taken)
                ADD_FAILURE() << first_difference(written, expected_taken);
            const auto untouched = [](std::uint8_t b) { return b == 0xA5; };
            EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(room), out.end(), untouched)) << "written past the room";
        }
    }
}

}  // namespace
}  // namespace tavrik
