// The EUC-JP writer's bytes, from each reader, with widening and remapping on the way.
#include <gtest/gtest.h>

#include <string>

#include "jis_fragments.h"
#include "writer_rows.h"

namespace tavrik {
namespace {

using namespace test;  // hex helpers, escape fragments, row types

const writer_case euc_cases[] = {
    // kanji codes get both high bits
    {"JIS 0x2121", code_jis, jis::kanji_in + "21 21", "A1 A1"},
    {"JIS 0x3021", code_jis, jis::kanji_in + "30 21", "B0 A1"},
    {"JIS 0x7E7E", code_jis, jis::kanji_in + "7E 7E", "FE FE"},
    {"Shift JIS あ", code_sjis, "82 A0", "A4 A2"},
    // half-width katakana widened
    {"Shift JIS ｱ", code_sjis, "B1", "A5 A2"},
    {"Shift JIS ｶﾞ", code_sjis, "B6 DE", "A5 AC"},
    {"EUC-JP ｱ", code_euc, "8E B1", "A5 A2"},
    {"EUC-JP ｶﾞ folded", code_euc, "8E B6 8E DE", "A5 AC"},
    {"EUC-JP ﾎﾟ folded", code_euc, "8E CE 8E DF", "A5 DD"},
    {"EUC-JP ｳﾞ folded, to ヴ", code_euc, "8E B3 8E DE", "A5 F4"},
    {"EUC-JP ｳﾟ not folded", code_euc, "8E B3 8E DF", "A5 A6 A1 AC"},
    {"EUC-JP bare DE after a kana", code_euc, "8E B6 DE A1", "A5 AB DE A1"},
    {"JIS katakana 60 passes as a byte", code_jis, jis::kana_in + "60", "60"},
    // JIS X 0212
    {"EUC-JP supplement", code_euc, "8F A2 B7", "8F A2 B7"},
    {"JIS supplement", code_jis, jis::supplement_in + "22 37", "8F A2 B7"},
    // single bytes unchanged
    {"ASCII", code_euc, "41", "41"},
    {"tab, ESC, lone 8E, FF", code_euc, "09 1B 8E FF", "09 1B 8E FF"},
    {"composite line", code_euc, "41 B0 A1 00 8E B6 8E DE 8F A2 B7 09", "41 B0 A1 A5 AC 8F A2 B7 09"},
    // EUC-JP read and written again
    {"NUL dropped", code_euc, "41 00 42", "41 42"},
    {"8F before ASCII kept", code_euc, "8F 41 42", "8F 41 42"},
    {"8F at the end kept", code_euc, "41 8F", "41 8F"},
    {"JIS kanji byte at the end goes alone", code_jis, "1B 24 42 30", "30"},
    {"8F with one good follower kept", code_euc, "8F B0", "8F B0"},
    {"lone 8E at the end kept", code_euc, "A4 A2 8E", "A4 A2 8E"},
    // Shift JIS user-defined area and IBM extensions
    {"user-defined F0 40", code_sjis, "F0 40", "FF A1"},
    {"user-defined F0 9F", code_sjis, "F0 9F", "80 A1"},
    {"user-defined FC FC", code_sjis, "FC FC", "98 FE"},
    {"IBM ⅰ FA 40 to NEC-selected", code_sjis, "FA 40", "FC F1"},
    {"IBM ㈱ FA 58 to NEC row 13", code_sjis, "FA 58", "AD EA"},
};

TEST(write_euc, lines)
{
    test::expect_writer_rows(code_euc, euc_cases);
}

}  // namespace
}  // namespace tavrik
