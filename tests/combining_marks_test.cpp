// Combining sound marks, U+3099 and U+309A, in UTF-8 lines: folded into the kana before
// them that takes them, else written as the spacing marks ゛ and ゜, in Shift JIS, EUC-JP
// and JIS output alike; kept as they are in UTF-8 output. Each row goes through the
// reference, the line loop's fast path, convert_line and the runs of UTF-8 lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fast/kernels.h"
#include "front/convert_line.h"
#include "line_writers.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

struct mark_row {
    const char* input;  // one UTF-8 line, hex
    text_code output;
    const char* expected;  // hex
};

// The legacy rows are Python 3's: unicodedata.normalize('NFC', line) (NFKC for the lines
// of half-width katakana, which every output widens), the marks left standing replaced by
// U+309B and U+309C, then .encode('shift_jis'), 'euc_jp' or 'iso2022_jp'. The last three
// rows are not: their kana compose into ゔ, ヷ and ヺ, which no JIS code has, so the mark
// stays a spacing mark after the kana (the codecs cannot write the composed forms).
const mark_row mark_rows[] = {
    // voiced hiragana
    {"E3 81 8B E3 82 99 E3 81 8D E3 82 99 E3 81 A8 E3 82 99", code_sjis, "82 AA 82 AC 82 C7"},
    {"E3 81 8B E3 82 99 E3 81 8D E3 82 99 E3 81 A8 E3 82 99", code_euc, "A4 AC A4 AE A4 C9"},
    {"E3 81 8B E3 82 99 E3 81 8D E3 82 99 E3 81 A8 E3 82 99", code_jis, "1B 24 42 24 2C 24 2E 24 49 1B 28 42"},
    // voiced katakana
    {"E3 82 AB E3 82 99 E3 83 84 E3 82 99 E3 83 9B E3 82 99", code_sjis, "83 4B 83 64 83 7B"},
    {"E3 82 AB E3 82 99 E3 83 84 E3 82 99 E3 83 9B E3 82 99", code_euc, "A5 AC A5 C5 A5 DC"},
    {"E3 82 AB E3 82 99 E3 83 84 E3 82 99 E3 83 9B E3 82 99", code_jis, "1B 24 42 25 2C 25 45 25 5C 1B 28 42"},
    // semi-voiced
    {"E3 81 AF E3 82 9A E3 83 9D E3 83 9B E3 82 9A", code_sjis, "82 CF 83 7C 83 7C"},
    {"E3 81 AF E3 82 9A E3 83 9D E3 83 9B E3 82 9A", code_euc, "A4 D1 A5 DD A5 DD"},
    {"E3 81 AF E3 82 9A E3 83 9D E3 83 9B E3 82 9A", code_jis, "1B 24 42 24 51 25 5D 25 5D 1B 28 42"},
    // U and the iteration marks
    {"E3 82 A6 E3 82 99 E3 82 9D E3 82 99 E3 83 BD E3 82 99", code_sjis, "83 94 81 55 81 53"},
    {"E3 82 A6 E3 82 99 E3 82 9D E3 82 99 E3 83 BD E3 82 99", code_euc, "A5 F4 A1 B6 A1 B4"},
    {"E3 82 A6 E3 82 99 E3 82 9D E3 82 99 E3 83 BD E3 82 99", code_jis, "1B 24 42 25 74 21 36 21 34 1B 28 42"},
    // among kanji and ASCII
    {"E6 BC A2 E5 AD 97 E3 81 8B E3 82 99 E3 81 AA 20 61 62 20 E3 83 8F E3 82 9A E3 82 A4", code_sjis, "8A BF 8E 9A 82 AA 82 C8 20 61 62 20 83 70 83 43"},
    {"E6 BC A2 E5 AD 97 E3 81 8B E3 82 99 E3 81 AA 20 61 62 20 E3 83 8F E3 82 9A E3 82 A4", code_euc, "B4 C1 BB FA A4 AC A4 CA 20 61 62 20 A5 D1 A5 A4"},
    {"E6 BC A2 E5 AD 97 E3 81 8B E3 82 99 E3 81 AA 20 61 62 20 E3 83 8F E3 82 9A E3 82 A4", code_jis, "1B 24 42 34 41 3B 7A 24 2C 24 4A 1B 28 42 20 61 62 20 1B 24 42 25 51 25 24 1B 28 42"},
    // no voiced form
    {"E3 81 82 E3 82 99 E6 BC A2 E3 82 99 41 E3 82 99", code_sjis, "82 A0 81 4A 8A BF 81 4A 41 81 4A"},
    {"E3 81 82 E3 82 99 E6 BC A2 E3 82 99 41 E3 82 99", code_euc, "A4 A2 A1 AB B4 C1 A1 AB 41 A1 AB"},
    {"E3 81 82 E3 82 99 E6 BC A2 E3 82 99 41 E3 82 99", code_jis, "1B 24 42 24 22 21 2B 34 41 21 2B 1B 28 42 41 1B 24 42 21 2B 1B 28 42"},
    // no semi-voiced form
    {"E3 81 8B E3 82 9A E3 82 A6 E3 82 9A", code_sjis, "82 A9 81 4B 83 45 81 4B"},
    {"E3 81 8B E3 82 9A E3 82 A6 E3 82 9A", code_euc, "A4 AB A1 AC A5 A6 A1 AC"},
    {"E3 81 8B E3 82 9A E3 82 A6 E3 82 9A", code_jis, "1B 24 42 24 2B 21 2C 25 26 21 2C 1B 28 42"},
    // a spacing mark does not fold
    {"E3 81 8B E3 82 9B E3 81 AF E3 82 9C", code_sjis, "82 A9 81 4A 82 CD 81 4B"},
    {"E3 81 8B E3 82 9B E3 81 AF E3 82 9C", code_euc, "A4 AB A1 AB A4 CF A1 AC"},
    {"E3 81 8B E3 82 9B E3 81 AF E3 82 9C", code_jis, "1B 24 42 24 2B 21 2B 24 4F 21 2C 1B 28 42"},
    // mark at the line start
    {"E3 82 99 E3 81 82", code_sjis, "81 4A 82 A0"},
    {"E3 82 99 E3 81 82", code_euc, "A1 AB A4 A2"},
    {"E3 82 99 E3 81 82", code_jis, "1B 24 42 21 2B 24 22 1B 28 42"},
    // semi-voiced mark alone
    {"E3 82 9A", code_sjis, "81 4B"},
    {"E3 82 9A", code_euc, "A1 AC"},
    {"E3 82 9A", code_jis, "1B 24 42 21 2C 1B 28 42"},
    // two marks in a row
    {"E3 81 8B E3 82 99 E3 82 99 E3 81 AF E3 82 9A E3 82 9A E3 82 99 E3 82 99", code_sjis, "82 AA 81 4A 82 CF 81 4B 81 4A 81 4A"},
    {"E3 81 8B E3 82 99 E3 82 99 E3 81 AF E3 82 9A E3 82 9A E3 82 99 E3 82 99", code_euc, "A4 AC A1 AB A4 D1 A1 AC A1 AB A1 AB"},
    {"E3 81 8B E3 82 99 E3 82 99 E3 81 AF E3 82 9A E3 82 9A E3 82 99 E3 82 99", code_jis, "1B 24 42 24 2C 21 2B 24 51 21 2C 21 2B 21 2B 1B 28 42"},
    // half-width katakana
    {"EF BD B6 E3 82 99 EF BE 8A E3 82 9A EF BD B3 E3 82 99", code_sjis, "83 4B 83 70 83 94"},
    {"EF BD B6 E3 82 99 EF BE 8A E3 82 9A EF BD B3 E3 82 99", code_euc, "A5 AC A5 D1 A5 F4"},
    {"EF BD B6 E3 82 99 EF BE 8A E3 82 9A EF BD B3 E3 82 99", code_jis, "1B 24 42 25 2C 25 51 25 74 1B 28 42"},
    // half-width katakana without the form
    {"EF BD B1 E3 82 99 EF BD B6 E3 82 9A", code_sjis, "83 41 81 4A 83 4A 81 4B"},
    {"EF BD B1 E3 82 99 EF BD B6 E3 82 9A", code_euc, "A5 A2 A1 AB A5 AB A1 AC"},
    {"EF BD B1 E3 82 99 EF BD B6 E3 82 9A", code_jis, "1B 24 42 25 22 21 2B 25 2B 21 2C 1B 28 42"},
    // half-width kana with its own mark, then a combining one
    {"EF BD B6 EF BE 9E E3 82 99", code_sjis, "83 4B 81 4A"},
    {"EF BD B6 EF BE 9E E3 82 99", code_euc, "A5 AC A1 AB"},
    {"EF BD B6 EF BE 9E E3 82 99", code_jis, "1B 24 42 25 2C 21 2B 1B 28 42"},
    // composed forms without a JIS code
    {"E3 81 86 E3 82 99 E3 83 AF E3 82 99 E3 83 B2 E3 82 99", code_sjis, "82 A4 81 4A 83 8F 81 4A 83 92 81 4A"},
    {"E3 81 86 E3 82 99 E3 83 AF E3 82 99 E3 83 B2 E3 82 99", code_euc, "A4 A6 A1 AB A5 EF A1 AB A5 F2 A1 AB"},
    {"E3 81 86 E3 82 99 E3 83 AF E3 82 99 E3 83 B2 E3 82 99", code_jis, "1B 24 42 24 26 21 2B 25 6F 21 2B 25 72 21 2B 1B 28 42"},
    // UTF-8 output: the line as it is, but for its half-width katakana (NFKC of those alone)
    {"E3 81 8B E3 82 99 E3 81 AF E3 82 9A E3 82 99", code_utf8, "E3 81 8B E3 82 99 E3 81 AF E3 82 9A E3 82 99"},
    {"EF BD B6 E3 82 99 EF BE 8A E3 82 9A", code_utf8, "E3 82 AB E3 82 99 E3 83 8F E3 82 9A"},
    {"EF BD B6 EF BE 9E E3 82 99", code_utf8, "E3 82 AC E3 82 99"},
};

const char* name_of(text_code code)
{
    switch (code) {
    case code_sjis: return "Shift JIS";
    case code_euc: return "EUC-JP";
    case code_jis: return "JIS";
    default: return "UTF-8";
    }
}

TEST(combining_marks, each_line_by_each_path)
{
    for (const mark_row& row : mark_rows) {
        const std::string line = from_hex(row.input);
        const std::string expected = to_hex(from_hex(row.expected));
        SCOPED_TRACE(std::string(row.input) + " to " + name_of(row.output));
        EXPECT_EQ(to_hex(test::plain_write(row.output, line, code_utf8)), expected) << "reference";
        EXPECT_EQ(to_hex(test::fast_write(row.output, line, code_utf8)), expected) << "fast path";
        EXPECT_EQ(to_hex(convert_line(line, row.output, code_sjis)), expected) << "convert_line";
    }
}

// All the rows of an output as one stretch of lines, which the run of UTF-8 lines takes.
TEST(combining_marks, runs_of_utf8_lines)
{
    for (const text_code output : {code_sjis, code_euc, code_jis, code_utf8}) {
        SCOPED_TRACE(name_of(output));
        std::string input, expected;
        for (const mark_row& row : mark_rows) {
            if (row.output == output) {
                input += from_hex(row.input) + '\n';
                expected += from_hex(row.expected) + '\n';
            }
        }
        const std::size_t lines_size = input.size();
        input += "unfinished";  // no line end: the run leaves it
        std::vector<std::uint8_t> out(run_room(output, input.size()));
        const run_extent done = active_kernels().utf8_runs[output - code_jis](
            reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), out.data(), run_mode{});
        EXPECT_EQ(done.in(), lines_size);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<const char*>(out.data()), done.out())), to_hex(expected));
    }
}

// Marks inside long lines, at every offset of a run of three-byte characters and next to
// the line's end, where the fast path reads a padded copy: the fast path as the reference.
TEST(combining_marks, fast_path_as_the_reference_in_long_lines)
{
    const std::string kanji = from_hex("E6 BC A2");  // 漢
    const std::string pieces[] = {from_hex("E3 81 8B"), from_hex("E3 82 99"), from_hex("E3 82 9A"),
                                  from_hex("E3 81 AF"), from_hex("EF BD B6"), from_hex("41"),
                                  from_hex("C3 A9"), from_hex("E3 82")};  // か ゙ ゚ は ｶ A é, cut short
    for (const text_code output : {code_sjis, code_euc, code_jis}) {
        for (std::size_t before = 0; before < 24; ++before) {
            for (const std::string& first : pieces) {
                for (const std::string& second : pieces) {
                    std::string line;
                    for (std::size_t i = 0; i < before; ++i)
                        line += kanji;
                    line += first + second + from_hex("E3 82 99");
                    for (const std::size_t after : {0, 1, 2, 7}) {
                        const std::string tail = line + std::string(after, 'x');
                        ASSERT_EQ(to_hex(test::fast_write(output, tail, code_utf8)),
                                  to_hex(test::plain_write(output, tail, code_utf8)))
                            << name_of(output) << ": " << to_hex(tail);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavrik
