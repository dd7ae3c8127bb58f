// UTF-8 output: every input code's characters as code page 932 (JIS X 0208 and its
// extensions) or EUC-JP (JIS X 0212) read them, half-width katakana widened, and broken
// bytes passed through as they are. The expected bytes come from Python's cp932 and UTF-8
// codecs and from glibc iconv for JIS X 0212, not from the tool's tables.
#include <gtest/gtest.h>

#include <string>

#include "jis_fragments.h"
#include "writer_rows.h"

namespace tavrik {
namespace {

using namespace test;  // hex helpers, escape fragments, row types

const writer_case utf8_cases[] = {
    // the same character from each input code
    {"Shift JIS 亜", code_sjis, "88 9F", "E4 BA 9C"},
    {"EUC-JP 亜", code_euc, "B0 A1", "E4 BA 9C"},
    {"JIS 亜", code_jis, jis::kanji_in + "30 21 " + jis::ascii_in, "E4 BA 9C"},
    {"ASCII around a kanji", code_sjis, "41 82 A0 42", "41 E3 81 82 42"},  // A あ B
    // the characters where JIS-style readers differ: code page 932's
    {"0x2141 ～", code_euc, "A1 C1", "EF BD 9E"},
    {"0x2140 ＼", code_sjis, "81 5F", "EF BC BC"},
    {"0x2142 ∥", code_sjis, "81 61", "E2 88 A5"},
    {"0x215D －", code_sjis, "81 7C", "EF BC 8D"},
    {"0x224C ￢", code_sjis, "81 CA", "EF BF A2"},
    {"0x213D ―", code_jis, jis::kanji_in + "21 3D", "E2 80 95"},
    // extensions of code page 932
    {"NEC row 13 ①", code_sjis, "87 40", "E2 91 A0"},
    {"NEC-selected 纊", code_sjis, "ED 40", "E7 BA 8A"},
    {"IBM ⅰ, under its NEC code", code_sjis, "FA 40", "E2 85 B0"},
    {"IBM 纊 under its NEC code", code_sjis, "FA 5C", "E7 BA 8A"},
    {"user-defined F0 40", code_sjis, "F0 40", "EE 80 80"},
    // JIS X 0212, which Shift JIS cannot carry
    {"EUC-JP 0x8F 丂", code_euc, "8F B0 A1", "E4 B8 82"},
    {"JIS ESC $ ( D 丂", code_jis, jis::supplement_in + "30 21 " + jis::ascii_in, "E4 B8 82"},
    {"JIS X 0212 code without a character", code_euc, "8F A1 A1", "EF BF BD"},
    // half-width katakana widened, sound marks folded
    {"Shift JIS ｶﾞ", code_sjis, "B6 DE", "E3 82 AC"},
    {"EUC-JP ｶﾞ", code_euc, "8E B6 8E DE", "E3 82 AC"},
    {"JIS ESC ( I ｶﾞ", code_jis, jis::kana_in + "36 5E " + jis::ascii_in, "E3 82 AC"},
    // UTF-8 lines go out as they came in, but for their half-width katakana
    {"UTF-8 ｡ and ﾟ, the first and last half-width katakana", code_utf8, "EF BD A1 41 EF BE 9F",
     "E3 80 82 41 E3 82 9C"},
    {"UTF-8 ｶ before ～, which is no sound mark", code_utf8, "EF BD B6 EF BD 9E", "E3 82 AB EF BD 9E"},
    {"UTF-8 around the half-width katakana stays", code_utf8, "EF BD A0 EF BF A0 EF BE A0", "EF BD A0 EF BF A0 EF BE A0"},
    // broken bytes pass through
    {"Shift JIS lead at the end", code_sjis, "82 A0 88", "E3 81 82 88"},
    {"bytes no Shift JIS character begins", code_sjis, "80 A0 FD FF", "80 A0 FD FF"},
    {"lone EUC-JP single shifts", code_euc, "8E 41 8F 41", "8E 41 8F 41"},
    {"JIS kanji code outside the rows", code_jis, jis::kanji_in + "20 21", "20 21"},
    {"JIS kanji byte alone at the end", code_jis, jis::kanji_in + "30", "30"},
    {"JIS supplement code with a control partner", code_jis, jis::supplement_in + "30 09", "30 09"},
    {"a NUL is dropped", code_sjis, "82 A0 00 41", "E3 81 82 41"},
};

TEST(write_utf8, lines)
{
    test::expect_writer_rows(code_utf8, utf8_cases);
}

}  // namespace
}  // namespace tavrik
