// The fast path of the re-encoding loop against the plain per-character loop, on
// pseudo-random lines built from the bytes where the readers and writers branch.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "detect/detect_code.h"
#include "front/convert_line.h"
#include "read/readers.h"
#include "test_support.h"
#include "write/writers.h"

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
    reader_fn reader;
};

const reader_case readers[] = {{"read_jis", read_jis}, {"read_sjis", read_sjis}, {"read_euc", read_euc}};

struct writer_case {
    const char* name;
    text_code code;
    writer_fn fast;
    writer_fn plain;
};

const writer_case writers[] = {
    {"write_jis", code_jis, write_jis, plain_write_jis},
    {"write_sjis", code_sjis, write_sjis, plain_write_sjis},
    {"write_euc", code_euc, write_euc, plain_write_euc},
};

TEST(reencode_fast_path, matches_plain_loop_for_every_reader_and_writer)
{
    const std::vector<std::string> lines = random_lines();
    for (const auto& reader : readers) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(reader.name) + " with " + writer.name);
            for (const std::string& line : lines) {
                const std::string fast = writer.fast(line, reader.reader);
                const std::string plain = writer.plain(line, reader.reader);
                if (fast != plain) {
                    SCOPED_TRACE("line " + to_hex(line));
                    EXPECT_EQ(to_hex(fast), to_hex(plain));
                    break;  // one line per pair is enough to show the fault
                }
            }
        }
    }
}

// The line converter from the detector and the plain writers alone.
std::string plain_convert_line(std::string_view line, const writer_case& writer, text_code assumption)
{
    text_code code = detect_code(line);
    if (code == code_undecided)
        code = assumption;
    if (code == code_ascii || code == code_not_text)
        return std::string(line);
    const reader_fn reader = code == code_jis ? read_jis : code == code_euc ? read_euc : read_sjis;
    return writer.plain(line, reader);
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
                const std::string expected = plain_convert_line(line, writer, assumption);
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

}  // namespace
}  // namespace tavrik
