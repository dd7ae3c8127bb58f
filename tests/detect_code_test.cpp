// The detector's deciding rules, undecided pairs and cut-short escapes.
#include <gtest/gtest.h>

#include "detect/detect_code.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;

struct detect_case {
    const char* name;
    const char* input;
    text_code expected;
};

const detect_case detect_cases[] = {
    // nothing to convert
    {"empty line", "", code_ascii},
    {"printable ASCII and DEL", "41 42 7E 7F 20", code_ascii},
    {"TAB CR LF SO SI are text", "41 09 0D 0A 0E 31 0F", code_ascii},
    // control bytes text does not hold
    {"NUL", "41 00 42", code_not_text},
    {"BEL", "41 07", code_not_text},
    {"VT", "0B", code_not_text},
    {"FF", "41 0C 42", code_not_text},
    {"SUB", "1A", code_not_text},
    {"US", "41 1F", code_not_text},
    {"control before a Shift JIS pair", "01 88 9F", code_not_text},
    // deciding escapes
    {"ESC $ @", "1B 24 40", code_jis},
    {"ESC $ B, whatever follows", "1B 24 42 B0 A1 00", code_jis},
    {"ESC $ ( B", "1B 24 28 42", code_jis},
    {"ESC $ ( D", "1B 24 28 44", code_jis},
    {"ESC $ ( J", "1B 24 28 4A", code_jis},
    {"ESC ( B", "41 1B 28 42", code_jis},
    {"ESC ( J", "1B 28 4A", code_jis},
    // escapes that are not text
    {"ESC ( I katakana", "1B 28 49 31 1B 28 42", code_not_text},
    {"ESC $ ( @", "1B 24 28 40", code_not_text},
    {"ESC K", "1B 4B", code_not_text},
    {"ESC H", "1B 48", code_not_text},
    {"lone ESC at the end", "41 1B", code_not_text},
    {"ESC $ cut short", "1B 24", code_not_text},
    {"ESC $ ( cut short", "41 1B 24 28", code_not_text},
    {"ESC ( cut short", "1B 28", code_not_text},
    // Shift JIS pairs
    {"hiragana a", "82 A0", code_sjis},
    {"EUC katakana shift reads as Shift JIS", "8E B1", code_sjis},
    {"lead 81 trail 40", "81 40", code_sjis},
    {"lead 9F trail FC", "9F FC", code_sjis},
    {"lead E0 trail 7E", "E0 7E", code_sjis},
    {"lead FC trail 40", "FC 40", code_sjis},
    // EUC-JP pairs
    {"EUC hiragana a", "A4 A2", code_euc},
    {"two half-width kana", "B1 B2", code_euc},
    {"lead FD", "FD A1", code_euc},
    {"lead FE trail FE", "FE FE", code_euc},
    // undecided pairs
    {"E0 A1", "E0 A1", code_undecided},
    {"kana then ASCII", "B1 41", code_undecided},
    {"81 7F", "81 7F", code_undecided},
    {"lead 80", "80 A1", code_undecided},
    {"lead A0", "A0 A1", code_undecided},
    {"lead FF", "FF 41", code_undecided},
    {"E0 80 trail EUC cannot have", "E0 80", code_undecided},
    {"lone 8-bit byte at the end", "41 42 B1", code_undecided},
    {"undecided pair, then a deciding pair", "E0 A1 B0 A1", code_euc},
    {"ESC hidden as the trail of an undecided pair", "80 1B 24 42", code_undecided},
    {"control hidden as a trail", "80 00", code_undecided},
    {"undecided pair, then a control", "E0 A1 07", code_not_text},
};

TEST(detect_code, deciding_items)
{
    for (const auto& row : detect_cases) {
        SCOPED_TRACE(row.name);
        const std::string line = from_hex(row.input);
        EXPECT_EQ(detect_code(line), row.expected);
        EXPECT_EQ(detect_code(line), row.expected) << "a second call must answer the same";
    }
}

// The pair rule, checked byte by byte against its table by lead range.
TEST(detect_code, pair_rule_over_every_lead_and_trail)
{
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            text_code expected = code_undecided;
            const bool sjis_trail = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
            if (lead >= 0x81 && lead <= 0x9F && sjis_trail)
                expected = code_sjis;
            else if (lead >= 0xE0 && lead <= 0xFC && trail >= 0x40 && trail <= 0x7E)
                expected = code_sjis;
            else if (((lead >= 0xA1 && lead <= 0xDF) || lead == 0xFD || lead == 0xFE) &&
                     trail >= 0xA1 && trail <= 0xFE)
                expected = code_euc;
            std::string line{static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_EQ(detect_code(line), expected) << std::hex << lead << " " << trail;
        }
    }
}

// Only the first deciding item counts, and a line is judged with no memory of the last.
TEST(detect_code, each_line_stands_alone)
{
    EXPECT_EQ(detect_code(from_hex("82 A0 A4 A2")), code_sjis);
    EXPECT_EQ(detect_code(from_hex("A4 A2 82 A0")), code_euc);
    EXPECT_EQ(detect_code(from_hex("E0 A1")), code_undecided);
    EXPECT_EQ(detect_code("plain"), code_ascii);
}

}  // namespace
}  // namespace tavrik
