// The EUC-JP reader's steps: kanji pairs, the single shifts 8E and 8F, bytes passed on.
#include <gtest/gtest.h>

#include "read/readers.h"
#include "reader_steps.h"

namespace tavrik {
namespace {

using test::describe;
using test::read_steps;
using test::reader_case;
using test::record_in;

// Each row pairs a hex line with the steps expected from it: set, code and number of bytes taken.
// A kanji code is the two bytes less 0x80 each, so B0 A1 gives 0x3021; kana lose 0x80 too, so 8E
// B6 gives 0x36. A folded mark adds 0x4000 (voiced) or 0x8000 (semi-voiced), which makes 8E B6 8E
// DE one step of four bytes with code 0x4036. A lead whose followers do not fit is taken alone and
// the next byte is read afresh; that is how 8F 8F B0 A1 still finds its supplement.
const reader_case euc_cases[] = {
    // ASCII and kanji pairs
    {"ASCII letter", "41", {{set_ascii, 0x41, 1}}},
    {"first kanji 亜", "B0 A1", {{set_kanji, 0x3021, 2}}},
    {"first and last code", "A1 A1 FE FE", {{set_kanji, 0x2121, 2}, {set_kanji, 0x7E7E, 2}}},
    {"lead without trail, ASCII after", "B0 41", {{set_byte, 0xB0, 1}, {set_ascii, 0x41, 1}}},
    {"lead at the end of the line", "A1", {{set_byte, 0xA1, 1}}},
    {"trail FF is no trail", "A1 FF", {{set_byte, 0xA1, 1}, {set_byte, 0xFF, 1}}},
    {"trail A0 is no trail", "FE A0", {{set_byte, 0xFE, 1}, {set_byte, 0xA0, 1}}},
    // half-width katakana after 8E
    {"ｶ", "8E B6", {{set_kana, 0x36, 2}}},
    {"lone voiced mark", "8E DE", {{set_kana, 0x5E, 2}}},
    {"lone semi-voiced mark", "8E DF", {{set_kana, 0x5F, 2}}},
    {"8E A0 gives kana 20", "8E A0", {{set_kana, 0x20, 2}}},
    {"bare DE after a kana is no mark", "8E B6 DE", {{set_kana, 0x36, 2}, {set_byte, 0xDE, 1}}},
    {"bare DE pairs as kanji", "8E B6 DE A1", {{set_kana, 0x36, 2}, {set_kanji, 0x5E21, 2}}},
    // a following 8E mark folds where the kana takes it
    {"ｶﾞ folds to one step", "8E B6 8E DE", {{set_kana, 0x4036, 4}}},
    {"ﾊﾟ folds to one step", "8E CA 8E DF", {{set_kana, 0x804A, 4}}},
    {"ﾊﾞ folds to one step", "8E CA 8E DE", {{set_kana, 0x404A, 4}}},
    {"ﾄﾞ, last voiced kana", "8E C4 8E DE", {{set_kana, 0x4044, 4}}},
    {"ﾎﾟ, last semi-voiced kana", "8E CE 8E DF", {{set_kana, 0x804E, 4}}},
    {"ｳﾞ folds, to ヴ", "8E B3 8E DE", {{set_kana, 0x4033, 4}}},
    {"ｳﾟ stays two", "8E B3 8E DF", {{set_kana, 0x33, 2}, {set_kana, 0x5F, 2}}},
    {"ﾅﾞ stays two", "8E C5 8E DE", {{set_kana, 0x45, 2}, {set_kana, 0x5E, 2}}},
    {"ｶﾟ stays two", "8E B6 8E DF", {{set_kana, 0x36, 2}, {set_kana, 0x5F, 2}}},
    {"kana 20 takes no mark", "8E A0 8E DE", {{set_kana, 0x20, 2}, {set_kana, 0x5E, 2}}},
    {"mark without its 8E", "8E B6 41 DE", {{set_kana, 0x36, 2}, {set_ascii, 0x41, 1}, {set_byte, 0xDE, 1}}},
    {"kana, then 8E at the end", "8E B6 8E", {{set_kana, 0x36, 2}, {set_byte, 0x8E, 1}}},
    // 8E with a follower outside A0..DF goes on alone
    {"8E at the end of the line", "8E", {{set_byte, 0x8E, 1}}},
    {"8E before ASCII", "8E 41", {{set_byte, 0x8E, 1}, {set_ascii, 0x41, 1}}},
    {"8E before 9F", "8E 9F", {{set_byte, 0x8E, 1}, {set_byte, 0x9F, 1}}},
    {"8E before a kanji pair", "8E E0 A1", {{set_byte, 0x8E, 1}, {set_kanji, 0x6021, 2}}},
    {"8E 8E B1", "8E 8E B1", {{set_byte, 0x8E, 1}, {set_kana, 0x31, 2}}},
    // JIS X 0212 after 8F
    {"supplement 0x3021", "8F B0 A1", {{set_supplement, 0x3021, 3}}},
    {"supplement 0x2237", "8F A2 B7", {{set_supplement, 0x2237, 3}}},
    {"supplement 0x7E7E", "8F FE FE", {{set_supplement, 0x7E7E, 3}}},
    {"8F 8F B0 A1", "8F 8F B0 A1", {{set_byte, 0x8F, 1}, {set_supplement, 0x3021, 3}}},
    // 8F without two good followers goes on alone
    {"8F before ASCII", "8F 41 42",
     {{set_byte, 0x8F, 1}, {set_ascii, 0x41, 1}, {set_ascii, 0x42, 1}}},
    {"8F at the end of the line", "41 8F", {{set_ascii, 0x41, 1}, {set_byte, 0x8F, 1}}},
    {"8F with one follower at the end", "8F B0", {{set_byte, 0x8F, 1}, {set_byte, 0xB0, 1}}},
    {"8F with a bad second follower", "8F B0 41",
     {{set_byte, 0x8F, 1}, {set_byte, 0xB0, 1}, {set_ascii, 0x41, 1}}},
    {"8F A1 FF", "8F A1 FF", {{set_byte, 0x8F, 1}, {set_byte, 0xA1, 1}, {set_byte, 0xFF, 1}}},
    // bytes that begin nothing, whatever follows
    {"80", "80 B0 A1", {{set_byte, 0x80, 1}, {set_kanji, 0x3021, 2}}},
    {"8D", "8D B0 A1", {{set_byte, 0x8D, 1}, {set_kanji, 0x3021, 2}}},
    {"90", "90 B0 A1", {{set_byte, 0x90, 1}, {set_kanji, 0x3021, 2}}},
    {"A0", "A0 B0 A1", {{set_byte, 0xA0, 1}, {set_kanji, 0x3021, 2}}},
    {"FF", "FF B0 A1", {{set_byte, 0xFF, 1}, {set_kanji, 0x3021, 2}}},
    // control bytes; escapes mean nothing here
    {"ESC $ B is three bytes", "1B 24 42",
     {{set_byte, 0x1B, 1}, {set_ascii, 0x24, 1}, {set_ascii, 0x42, 1}}},
    {"NUL", "00", {{set_byte, 0x00, 1}}},
    {"TAB and DEL", "09 7F", {{set_byte, 0x09, 1}, {set_byte, 0x7F, 1}}},
};

// Lengths are checked along with the codes because a wrong length moves the start of the following
// step. In 8E B6 DE A1, folding on the bare DE would swallow the lead of the pair DE A1 and leave
// A1 as a stray byte, so a mark has to bring its own 8E before it folds.
TEST(read_euc, steps)
{
    // EXPECT_EQ does not end the test, so the rows after a failing one still run.
    for (const auto& row : euc_cases) {
        // The trace lasts until the end of this pass of the loop, so a failure names its own row
        // and input bytes.
        SCOPED_TRACE(std::string(row.name) + ": " + row.input);
        // The set of the step before has no influence in these rows: 41 after the single byte B0
        // is set_ascii again, where the JIS reader would go on with set_byte.
        EXPECT_EQ(describe(read_steps(read_euc, row.input, record_in::rubbish)), describe(row.expected));
    }
}

}  // namespace
}  // namespace tavrik
