// Whole lines converted with the default options: Shift JIS in, Shift JIS out.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "front/convert_line.h"
#include "read/readers.h"
#include "test_support.h"
#include "reference/plain_writers.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

const std::string kanji_in = "1B 24 42 ";   // ESC $ B
const std::string kana_in = "1B 28 49 ";    // ESC ( I
const std::string ascii_in = " 1B 28 42";   // ESC ( B
const std::string supplement_in = "1B 24 28 44 ";  // ESC $ ( D

struct line_case {
    std::string name;
    std::string input;
    text_code assumption;
    std::string expected;
};

const std::vector<line_case> line_cases = {
    // copied unchanged
    {"empty line", "", code_sjis, ""},
    {"plain ASCII", "61 62 63", code_sjis, "61 62 63"},
    {"not text, 8-bit bytes kept", "01 88 9F", code_sjis, "01 88 9F"},
    {"not text, half-width kana kept", "07 B1 B6 DE", code_sjis, "07 B1 B6 DE"},
    // undecided lines follow the assumption
    {"E0 A1 read as Shift JIS", "E0 A1", code_sjis, "E0 A1"},
    {"E0 A1 read as EUC-JP", "E0 A1", code_euc, "E0 9F"},
    {"E0 A1 read as JIS", "E0 A1", code_jis, "E0 A1"},
    {"lone kana read as Shift JIS", "B1", code_sjis, "83 41"},  // ｱ -> ア
    // Shift JIS lines are read and written again
    {"kanji then kana", "88 9F B1", code_sjis, "88 9F 83 41"},  // 亜ｱ
    {"voiced mark folded", "88 9F B6 DE", code_sjis, "88 9F 83 4B"},  // ｶﾞ -> ガ
    {"kana pair alone reads as EUC-JP", "B6 DE", code_sjis, "8B DC"},  // EUC 0x365E
    {"semi-voiced mark folded", "88 9F CA DF", code_sjis, "88 9F 83 70"},  // ﾊﾟ -> パ
    {"u with voiced mark folds", "88 9F B3 DE", code_sjis, "88 9F 83 94"},  // ヴ
    {"u with semi-voiced mark stays two", "88 9F B3 DF", code_sjis, "88 9F 83 45 81 4B"},  // ウ゜
    {"NUL dropped", "88 9F 00 41", code_sjis, "88 9F 41"},
    {"stray lead at the end", "88 9F 81", code_sjis, "88 9F 81"},
    {"bytes that take no trail", "88 9F 80 A0 FD FE FF", code_sjis, "88 9F 80 A0 FD FE FF"},
    {"controls after a kanji", "88 9F 09 01 1B 7F", code_sjis, "88 9F 09 01 1B 7F"},
    {"81 7F is two bytes", "88 9F 81 7F", code_sjis, "88 9F 81 7F"},
    // IBM extensions come out as NEC codes
    {"small roman one", "FA 40", code_sjis, "EE EF"},
    {"capital roman one", "FA 4A", code_sjis, "87 54"},
    {"first extension kanji", "FA 5C", code_sjis, "ED 40"},
    {"last extension kanji", "FC 4B", code_sjis, "EE EC"},
    {"stock company sign", "FA 58", code_sjis, "87 8A"},
    {"just past the block", "FC 4C", code_sjis, "FC 4C"},
    {"user-defined area", "F0 40 F9 FC", code_sjis, "F0 40 F9 FC"},
    // other encodings in, Shift JIS out
    {"EUC hiragana a", "A4 A2", code_sjis, "82 A0"},
    {"JIS kanji", kanji_in + "30 21" + ascii_in, code_sjis, "88 9F"},
    {"JIS kanji then katakana", kanji_in + "30 21 " + kana_in + "31 32" + ascii_in, code_sjis,
     "88 9F 83 41 83 43"},
    {"JIS katakana with a folded mark", kanji_in + "30 21 " + kana_in + "36 5E 4A" + ascii_in, code_sjis,
     "88 9F 83 4B 83 6E"},
    {"JIS mixed sets", "41 " + kanji_in + "24 22 00 " + kana_in + "36 5E " + supplement_in + "22 37" + ascii_in + " 09",
     code_sjis, "41 82 A0 83 4B 3F 09"},
    // broken JIS kanji codes go out as the code's bytes
    {"JIS kanji cut short: the lone byte alone", kanji_in + "30", code_sjis, "30"},
    {"JIS kanji with a control for a cell", kanji_in + "30 09" + ascii_in, code_sjis, "30 09"},
    {"JIS kanji in row 20", kanji_in + "20 21" + ascii_in, code_sjis, "20 21"},
    {"JIS kanji with cell 7E then cut short", kanji_in + "30 7E 30", code_sjis, "88 FC 30"},
};

TEST(convert_line_sjis, lines)
{
    for (const auto& row : line_cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(to_hex(convert_line(from_hex(row.input), code_sjis, row.assumption)), row.expected);
    }
}

// Every row again behind 0..33 ASCII bytes, so each output byte meets every offset of the
// fast path's 8-byte words and 16-byte blocks.
TEST(convert_line_sjis, lines_behind_ascii)
{
    for (const auto& row : line_cases) {
        SCOPED_TRACE(row.name);
        std::string prefix;
        for (int n = 0; n <= 33; ++n) {
            SCOPED_TRACE("prefix " + std::to_string(n));
            const std::string actual = convert_line(prefix + from_hex(row.input), code_sjis, row.assumption);
            EXPECT_EQ(to_hex(actual), to_hex(prefix + from_hex(row.expected)));
            prefix += static_cast<char>('a' + n % 26);
        }
    }
}

// Cut short anywhere, a row still gives one line of output.
TEST(convert_line_sjis, every_truncation)
{
    for (const auto& row : line_cases) {
        SCOPED_TRACE(row.name);
        const std::string input = from_hex(row.input);
        for (std::size_t n = 0; n <= input.size(); ++n) {
            const std::string actual = convert_line(input.substr(0, n), code_sjis, row.assumption);
            EXPECT_EQ(actual.find('\n'), std::string::npos) << "cut at " << n << ": " << to_hex(actual);
        }
    }
}

// The 188 trail bytes in order.
std::vector<std::uint8_t> trail_bytes()
{
    std::vector<std::uint8_t> trails;
    for (unsigned t = 0x40; t <= 0xFC; ++t)
        if (t != 0x7F)
            trails.push_back(static_cast<std::uint8_t>(t));
    return trails;
}

std::string pair(unsigned lead, unsigned trail)
{
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

// The Shift JIS pairs from first to last, inclusive, walking the trails in order.
std::vector<std::string> pairs_from(unsigned first_lead, unsigned first_trail, std::size_t count)
{
    std::vector<std::string> result;
    const auto trails = trail_bytes();
    for (unsigned lead = first_lead; result.size() < count; ++lead)
        for (const std::uint8_t trail : trails)
            if (result.size() < count && (lead > first_lead || trail >= first_trail))
                result.push_back(pair(lead, trail));
    return result;
}

// Where each IBM extension pair goes, stated in Shift JIS pairs rather than codes.
std::map<std::string, std::string> ibm_targets()
{
    std::map<std::string, std::string> targets;
    const auto ibm = pairs_from(0xFA, 0x40, 388);
    for (unsigned i = 0; i < 10; ++i)
        targets[ibm[i]] = pair(0xEE, 0xEF + i);       // small roman numerals
    for (unsigned i = 0; i < 10; ++i)
        targets[ibm[10 + i]] = pair(0x87, 0x54 + i);  // capital roman numerals
    for (unsigned i = 0; i < 4; ++i)
        targets[ibm[20 + i]] = pair(0xEE, 0xF9 + i);  // not sign, broken bar, quotes
    targets[ibm[24]] = pair(0x87, 0x8A);  // stock company
    targets[ibm[25]] = pair(0x87, 0x82);  // numero
    targets[ibm[26]] = pair(0x87, 0x84);  // telephone
    targets[ibm[27]] = pair(0x87, 0x9A);  // because
    const auto nec = pairs_from(0xED, 0x40, 360);
    for (std::size_t i = 0; i < nec.size(); ++i)
        targets[ibm[28 + i]] = nec[i];
    return targets;
}

// glibc's CP932 table gives each IBM pair and its target the same character.
TEST(convert_line_sjis, ibm_targets_agree_with_cp932)
{
    // Made by tests/data/make_ibm_to_nec.py, which runs iconv -f CP932 -t UTF-8.
    std::ifstream file(TAVRIK_TEST_DATA_DIR "/ibm_to_nec_cp932.txt");
    ASSERT_TRUE(file) << "missing fixture";
    std::map<std::string, std::string> from_cp932;
    std::string ibm_lead, ibm_trail, nec_lead, nec_trail;
    while (file >> ibm_lead >> ibm_trail >> nec_lead >> nec_trail)
        from_cp932[from_hex(ibm_lead + ibm_trail)] = from_hex(nec_lead + nec_trail);
    const auto targets = ibm_targets();
    ASSERT_EQ(from_cp932.size(), 388u);
    for (const auto& [ibm, nec] : targets) {
        SCOPED_TRACE(to_hex(ibm));
        EXPECT_EQ(to_hex(from_cp932[ibm]), to_hex(nec));
    }
}

TEST(convert_line_sjis, every_double_byte_code)
{
    const auto targets = ibm_targets();
    std::string whole_input, whole_expected;
    std::size_t moved = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead == 0xA0)
            lead = 0xE0;
        for (const std::uint8_t trail : trail_bytes()) {
            const std::string input = pair(lead, trail);
            const auto target = targets.find(input);
            const std::string expected = target == targets.end() ? input : target->second;
            moved += target != targets.end();
            const std::string actual = convert_line(input, code_sjis, code_sjis);
            if (actual != expected)
                ADD_FAILURE() << to_hex(input) << " gave " << to_hex(actual) << ", not " << to_hex(expected);
            whole_input += input;
            whole_expected += expected;
        }
    }
    EXPECT_EQ(moved, 388u);
    EXPECT_EQ(whole_input.size(), 2u * 11280);
    // All of them in one line, too: 22,560 bytes, most of them through the blocks.
    EXPECT_TRUE(convert_line(whole_input, code_sjis, code_sjis) == whole_expected);
}

TEST(convert_line_sjis, every_single_byte_but_kana_and_nul)
{
    for (unsigned b = 0x01; b <= 0xFF; ++b) {
        if (b >= 0xA1 && b <= 0xDF)
            continue;
        const std::string input(1, static_cast<char>(b));
        EXPECT_EQ(to_hex(convert_line(input, code_sjis, code_sjis)), to_hex(input));
        // Behind a kanji the line is Shift JIS for sure and goes through the reader.
        EXPECT_EQ(to_hex(convert_line("\x88\x9F" + input, code_sjis, code_sjis)), to_hex("\x88\x9F" + input));
    }
}

// Hands over each two bytes of the line as one set_kanji code, high byte first.
std::size_t read_raw_codes(const std::uint8_t* p, code_char& c)
{
    c = {set_kanji, std::uint32_t{p[0]} << 8 | p[1]};
    return 2;
}

// Codes outside rows 0x21..0x98 or cells 0x21..0x7E go out as their own bytes.
TEST(write_sjis, kanji_codes_outside_the_space)
{
    struct code_case {
        const char* name;
        const char* codes;
        const char* expected;
    };
    const code_case cases[] = {
        // inside: the Shift JIS pair
        {"first code", "21 21", "81 40"},
        {"last code of row 21", "21 7E", "81 9E"},
        {"even row", "74 26", "EA A4"},
        {"highest code", "98 7E", "FC FC"},
        // outside: the code as it stands
        {"row 20", "20 21", "20 21"},
        {"row 99", "99 21", "99 21"},
        {"row FF", "FF 7E", "FF 7E"},
        {"cell 20", "30 20", "30 20"},
        {"cell 7F", "30 7F", "30 7F"},
        {"cell 80 in an even row", "30 80", "30 80"},
        {"cell FF", "21 FF", "21 FF"},
        {"cell 00", "30 00", "30 00"},
        {"row 00 gives one byte", "00 41", "41"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(to_hex(plain_write_sjis(from_hex(row.codes), read_raw_codes)), row.expected);
    }
}

// The library's line_stream reads a line as its neighbours leave it, where convert_line
// sees the line alone: § 1 (C2 A7 20 31) is EUC-JP 則 1 alone, and UTF-8 after 日本語.
// Shift JIS for § is 81 98 (Python's cp932 codec).
TEST(line_stream, reads_lines_in_their_context)
{
    const std::string utf8_line = from_hex("E6 97 A5 E6 9C AC E8 AA 9E");
    const std::string section = from_hex("C2 A7 20 31");
    EXPECT_EQ(to_hex(convert_line(section, code_sjis, code_sjis)), to_hex(from_hex("91 A5 20 31")));
    line_stream stream(code_sjis, code_sjis);
    EXPECT_EQ(to_hex(stream.convert(section)), to_hex(from_hex("91 A5 20 31")));
    EXPECT_EQ(to_hex(stream.convert(utf8_line)), to_hex(from_hex("93 FA 96 7B 8C EA")));
    EXPECT_EQ(to_hex(stream.convert("plain")), to_hex(std::string("plain")));
    EXPECT_EQ(to_hex(stream.convert(section)), to_hex(from_hex("81 98 20 31")));
    EXPECT_EQ(to_hex(stream.convert(from_hex("93 FA 96 7B"))), to_hex(from_hex("93 FA 96 7B")));
    EXPECT_EQ(to_hex(stream.convert(section)), to_hex(from_hex("91 A5 20 31")));
    EXPECT_EQ(to_hex(convert_line(section, code_sjis, code_sjis)), to_hex(from_hex("91 A5 20 31")));
}

}  // namespace
}  // namespace tavrik
