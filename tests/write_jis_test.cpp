// The JIS writer's escapes: every switch of set, the end of the line, JIS read and written again.
#include <gtest/gtest.h>

#include <string>

#include "jis_fragments.h"
#include "test_support.h"
#include "writer_rows.h"

namespace tavrik {
namespace {

using namespace test;  // hex helpers, escape fragments, row types

// One character of each set as the EUC reader reads it, and its bytes in JIS.
struct set_sample {
    const char* name;
    std::string euc;
    std::string jis;
};
const set_sample samples[] = {
    {"ascii", "41 ", "41 "},
    {"byte", "09 ", "09 "},
    {"kanji", "B0 A1 ", "30 21 "},
    {"supplement", "8F A2 B7 ", "22 37 "},
};

// What the writer puts between a character of the row's set and one of the column's.
const std::string switch_escape[4][4] = {
    {"", "", jis::kanji_in, jis::supplement_in},
    {"", "", jis::kanji_in, jis::supplement_in},
    {jis::ascii_in, jis::ascii_in, "", jis::supplement_in},
    {jis::ascii_in, jis::ascii_in, jis::kanji_in, ""},
};

TEST(write_jis, every_switch_of_set)
{
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            SCOPED_TRACE(std::string(samples[from].name) + " to " + samples[to].name);
            const std::string closing = to == 0 ? "" : jis::ascii_in;  // every line ends in ASCII
            const std::string expected = switch_escape[0][from] + samples[from].jis +
                                         switch_escape[from][to] + samples[to].jis + closing;
            const std::string line = from_hex(samples[from].euc + samples[to].euc);
            EXPECT_EQ(to_hex(test::fast_write(code_jis, line, code_euc)), to_hex(from_hex(expected)));
            EXPECT_EQ(to_hex(test::plain_write(code_jis, line, code_euc)), to_hex(from_hex(expected)));
        }
    }
}

const writer_case jis_cases[] = {
    // escapes around a kanji run
    {"A kanji B", code_euc, "41 B0 A1 42", "41 " + jis::kanji_in + "30 21 " + jis::ascii_in + "42"},
    {"kanji then tab", code_euc, "B0 A1 09", jis::kanji_in + "30 21 " + jis::ascii_in + "09 " + jis::ascii_in},
    {"lone tab", code_euc, "09", "09 " + jis::ascii_in},
    {"A tab B: no escape", code_euc, "41 09 42", "41 09 42"},
    {"kanji supplement kanji", code_euc, "B0 A1 8F A1 A1 B0 A2",
     jis::kanji_in + "30 21 " + jis::supplement_in + "21 21 " + jis::kanji_in + "30 22 " + jis::ascii_in},
    {"Shift JIS A 亜 A", code_sjis, "41 88 9F 41", "41 " + jis::kanji_in + "30 21 " + jis::ascii_in + "41"},
    {"empty line", code_sjis, "", ""},
    {"Shift JIS user-defined row 7F as it stands", code_sjis, "F0 40", jis::kanji_in + "7F 21 " + jis::ascii_in},
    {"Shift JIS IBM ⅰ moved to NEC-selected", code_sjis, "FA 40", jis::kanji_in + "7C 71 " + jis::ascii_in},
    // half-width katakana come out as kanji-set characters
    {"Shift JIS ｶﾞ", code_sjis, "B6 DE", jis::kanji_in + "25 2C " + jis::ascii_in},
    {"EUC-JP ｶﾞ", code_euc, "8E B6 8E DE", jis::kanji_in + "25 2C " + jis::ascii_in},
    {"JIS 7-bit ｶﾞ", code_jis, jis::kana_in + "36 5E", jis::kanji_in + "25 2C " + jis::ascii_in},
    {"JIS SO ｱ SI A", code_jis, "0E 31 0F 41", jis::kanji_in + "25 22 " + jis::ascii_in + "41"},
    {"JIS katakana 60 passes as a byte", code_jis, jis::kana_in + "60", "60 " + jis::ascii_in},
    // JIS read and written again
    {"ESC $ B ESC ( B gives nothing", code_jis, jis::kanji_in + jis::ascii_in, ""},
    {"ESC $ @ and ESC ( J renamed", code_jis, jis::kanji_in_1978 + "30 21 " + jis::roman_in + "41",
     jis::kanji_in + "30 21 " + jis::ascii_in + "41"},
    {"ESC $ ( B renamed", code_jis, jis::kanji_in_long + "30 21 " + jis::ascii_in, jis::kanji_in + "30 21 " + jis::ascii_in},
    {"ESC K and ESC H renamed", code_jis, "1B 4B 30 21 1B 48 41", jis::kanji_in + "30 21 " + jis::ascii_in + "41"},
    {"redundant ESC ( B dropped", code_jis, jis::ascii_in + "61 " + jis::kanji_in + "30 21 " + jis::ascii_in,
     "61 " + jis::kanji_in + "30 21 " + jis::ascii_in},
    {"doubled escapes dropped", code_jis, jis::kanji_in + jis::kanji_in + "30 21 " + jis::ascii_in + jis::ascii_in,
     jis::kanji_in + "30 21 " + jis::ascii_in},
    {"two runs join", code_jis, jis::kanji_in + "30 21 " + jis::ascii_in + jis::kanji_in + "30 22 " + jis::ascii_in,
     jis::kanji_in + "30 21 30 22 " + jis::ascii_in},
    {"tab after the run", code_jis, jis::kanji_in + "30 21 " + jis::ascii_in + "61 09 62",
     jis::kanji_in + "30 21 " + jis::ascii_in + "61 09 62 " + jis::ascii_in},
    {"supplement read and written", code_jis, jis::supplement_in + "22 37 " + jis::ascii_in,
     jis::supplement_in + "22 37 " + jis::ascii_in},
    {"unknown escape goes out as bytes", code_jis, jis::kanji_in + "30 21 1B 28 43",
     jis::kanji_in + "30 21 " + jis::ascii_in + "1B 28 43 " + jis::ascii_in},
    // a kanji byte left alone at the end invents no partner: it goes on as a single byte
    {"odd byte at the end goes alone", code_jis, jis::kanji_in + "30", "30 " + jis::ascii_in},
    {"odd byte after a pair goes alone", code_jis, jis::kanji_in + "30 21 30", jis::kanji_in + "30 21 " + jis::ascii_in + "30 " + jis::ascii_in},
    {"a 00 inside the line still pairs", code_jis, jis::kanji_in + "30 00 41 21", jis::kanji_in + "30 00 41 21 " + jis::ascii_in},
};

TEST(write_jis, lines)
{
    test::expect_writer_rows(code_jis, jis_cases);
}

}  // namespace
}  // namespace tavrik
