// The JIS writer's escapes: every switch of set, the end of the line, JIS read and written again.
#include <gtest/gtest.h>

#include <string>

#include "jis_fragments.h"
#include "read/readers.h"
#include "test_support.h"
#include "write/writers.h"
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
    {"", "", kanji_in, supplement_in},
    {"", "", kanji_in, supplement_in},
    {ascii_in, ascii_in, "", supplement_in},
    {ascii_in, ascii_in, kanji_in, ""},
};

TEST(write_jis, every_switch_of_set)
{
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            SCOPED_TRACE(std::string(samples[from].name) + " to " + samples[to].name);
            const std::string closing = to == 0 ? "" : ascii_in;  // every line ends in ASCII
            const std::string expected = switch_escape[0][from] + samples[from].jis +
                                         switch_escape[from][to] + samples[to].jis + closing;
            EXPECT_EQ(to_hex(write_jis(from_hex(samples[from].euc + samples[to].euc), read_euc)),
                      to_hex(from_hex(expected)));
        }
    }
}

const writer_case jis_cases[] = {
    // escapes around a kanji run
    {"A kanji B", read_euc, "41 B0 A1 42", "41 " + kanji_in + "30 21 " + ascii_in + "42"},
    {"kanji then tab", read_euc, "B0 A1 09", kanji_in + "30 21 " + ascii_in + "09 " + ascii_in},
    {"lone tab", read_euc, "09", "09 " + ascii_in},
    {"A tab B: no escape", read_euc, "41 09 42", "41 09 42"},
    {"kanji supplement kanji", read_euc, "B0 A1 8F A1 A1 B0 A2",
     kanji_in + "30 21 " + supplement_in + "21 21 " + kanji_in + "30 22 " + ascii_in},
    {"Shift JIS A 亜 A", read_sjis, "41 88 9F 41", "41 " + kanji_in + "30 21 " + ascii_in + "41"},
    {"empty line", read_sjis, "", ""},
    {"Shift JIS user-defined row 7F as it stands", read_sjis, "F0 40", kanji_in + "7F 21 " + ascii_in},
    {"Shift JIS IBM ⅰ moved to NEC-selected", read_sjis, "FA 40", kanji_in + "7C 71 " + ascii_in},
    // half-width katakana come out as kanji-set characters
    {"Shift JIS ｶﾞ", read_sjis, "B6 DE", kanji_in + "25 2C " + ascii_in},
    {"EUC-JP ｶﾞ", read_euc, "8E B6 8E DE", kanji_in + "25 2C " + ascii_in},
    {"JIS 7-bit ｶﾞ", read_jis, kana_in + "36 5E", kanji_in + "25 2C " + ascii_in},
    {"JIS SO ｱ SI A", read_jis, "0E 31 0F 41", kanji_in + "25 22 " + ascii_in + "41"},
    {"JIS katakana 60 passes as a byte", read_jis, kana_in + "60", "60 " + ascii_in},
    // JIS read and written again
    {"ESC $ B ESC ( B gives nothing", read_jis, kanji_in + ascii_in, ""},
    {"ESC $ @ and ESC ( J renamed", read_jis, kanji_in_1978 + "30 21 " + roman_in + "41",
     kanji_in + "30 21 " + ascii_in + "41"},
    {"ESC $ ( B renamed", read_jis, kanji_in_long + "30 21 " + ascii_in, kanji_in + "30 21 " + ascii_in},
    {"ESC K and ESC H renamed", read_jis, "1B 4B 30 21 1B 48 41", kanji_in + "30 21 " + ascii_in + "41"},
    {"redundant ESC ( B dropped", read_jis, ascii_in + "61 " + kanji_in + "30 21 " + ascii_in,
     "61 " + kanji_in + "30 21 " + ascii_in},
    {"doubled escapes dropped", read_jis, kanji_in + kanji_in + "30 21 " + ascii_in + ascii_in,
     kanji_in + "30 21 " + ascii_in},
    {"two runs join", read_jis, kanji_in + "30 21 " + ascii_in + kanji_in + "30 22 " + ascii_in,
     kanji_in + "30 21 30 22 " + ascii_in},
    {"tab after the run", read_jis, kanji_in + "30 21 " + ascii_in + "61 09 62",
     kanji_in + "30 21 " + ascii_in + "61 09 62 " + ascii_in},
    {"supplement read and written", read_jis, supplement_in + "22 37 " + ascii_in,
     supplement_in + "22 37 " + ascii_in},
    {"unknown escape goes out as bytes", read_jis, kanji_in + "30 21 1B 28 43",
     kanji_in + "30 21 " + ascii_in + "1B 28 43 " + ascii_in},
    {"odd byte at the end pairs with 00", read_jis, kanji_in + "30", kanji_in + "30 00 " + ascii_in},
};

TEST(write_jis, lines)
{
    test::expect_writer_rows(write_jis, jis_cases);
}

}  // namespace
}  // namespace tavrik
