// The JIS reader's steps: every escape it knows, SO/SI, katakana forms, runs cut short.
#include <gtest/gtest.h>

#include <string>

#include "jis_fragments.h"
#include "read/readers.h"
#include "reader_steps.h"

namespace tavrik {
namespace {

using namespace test;  // hex helpers, escape fragments, row types

// The set of one step decides how the next byte is read, so the rows are sequences rather than
// single characters. An escape or shift code is a step of its own, with the new set, code 0 and
// its own length: ESC $ ( B takes four bytes, SO takes one. Once a step gives set_byte, printable
// bytes stay set_byte until an escape names a set again. After 30 21 09 in a kanji run, the bytes
// 30 22 therefore come out singly instead of as 0x3022, and a second ESC $ B is needed to get the
// pair back.
const reader_case jis_cases[] = {
    // kanji designations, then back to ASCII
    {"ESC $ B kanji ESC ( B A", jis::kanji_in + "30 21 " + jis::ascii_in + "41",
     {{set_kanji, 0, 3}, {set_kanji, 0x3021, 2}, {set_ascii, 0, 3}, {set_ascii, 0x41, 1}}},
    {"ESC $ @ like ESC $ B", jis::kanji_in_1978 + "30 21 " + jis::ascii_in + "41",
     {{set_kanji, 0, 3}, {set_kanji, 0x3021, 2}, {set_ascii, 0, 3}, {set_ascii, 0x41, 1}}},
    {"ESC $ ( B is four bytes", jis::kanji_in_long + "30 21 " + jis::ascii_in + "41",
     {{set_kanji, 0, 4}, {set_kanji, 0x3021, 2}, {set_ascii, 0, 3}, {set_ascii, 0x41, 1}}},
    {"ESC $ ( @ is four bytes", jis::kanji_in_long_1978 + "30 21",
     {{set_kanji, 0, 4}, {set_kanji, 0x3021, 2}}},
    {"ESC ( J like ESC ( B", jis::kanji_in + "30 21 " + jis::roman_in + "41",
     {{set_kanji, 0, 3}, {set_kanji, 0x3021, 2}, {set_ascii, 0, 3}, {set_ascii, 0x41, 1}}},
    {"ESC K and ESC H", jis::kanji_in_short + "30 21 " + jis::ascii_in_short + "41",
     {{set_kanji, 0, 2}, {set_kanji, 0x3021, 2}, {set_ascii, 0, 2}, {set_ascii, 0x41, 1}}},
    {"ESC $ B ESC ( B writes nothing", jis::kanji_in + jis::ascii_in, {{set_kanji, 0, 3}, {set_ascii, 0, 3}}},
    // supplementary kanji
    {"ESC $ ( D pairs", jis::supplement_in + "30 21 30 22 " + jis::ascii_in,
     {{set_supplement, 0, 4}, {set_supplement, 0x3021, 2}, {set_supplement, 0x3022, 2},
      {set_ascii, 0, 3}}},
    {"supplement then kanji", jis::supplement_in + "22 37 " + jis::kanji_in + "30 21",
     {{set_supplement, 0, 4}, {set_supplement, 0x2237, 2}, {set_kanji, 0, 3},
      {set_kanji, 0x3021, 2}}},
    {"supplement odd byte at the end", jis::supplement_in + "30", {{set_supplement, 0, 4}, {set_supplement, 0x3000, 2}}},
    // shift codes and katakana designation
    {"SO kana SI A", jis::shift_out + "31 " + jis::shift_in + "41",
     {{set_kana, 0, 1}, {set_kana, 0x31, 1}, {set_ascii, 0, 1}, {set_ascii, 0x41, 1}}},
    {"SO inside a kanji run", jis::kanji_in + "30 21 " + jis::shift_out + "31",
     {{set_kanji, 0, 3}, {set_kanji, 0x3021, 2}, {set_kana, 0, 1}, {set_kana, 0x31, 1}}},
    {"ESC ( I kana", jis::kana_in + "31", {{set_kana, 0, 3}, {set_kana, 0x31, 1}}},
    // 7-bit and 8-bit katakana with and without marks
    {"7-bit ｶﾞ folds", jis::kana_in + "36 5E", {{set_kana, 0, 3}, {set_kana, 0x4036, 2}}},
    {"7-bit ﾊﾟ folds", jis::kana_in + "4A 5F", {{set_kana, 0, 3}, {set_kana, 0x804A, 2}}},
    {"7-bit ｳﾞ folds, to ヴ", jis::kana_in + "33 5E", {{set_kana, 0, 3}, {set_kana, 0x4033, 2}}},
    {"7-bit ｳﾟ stays two", jis::kana_in + "33 5F",
     {{set_kana, 0, 3}, {set_kana, 0x33, 1}, {set_kana, 0x5F, 1}}},
    {"7-bit ｶﾟ stays two", jis::kana_in + "36 5F",
     {{set_kana, 0, 3}, {set_kana, 0x36, 1}, {set_kana, 0x5F, 1}}},
    {"8-bit ｶﾞ folds", jis::kana_in + "B6 DE", {{set_kana, 0, 3}, {set_kana, 0x4036, 2}}},
    {"8-bit ﾊﾟ folds", jis::kana_in + "CA DF", {{set_kana, 0, 3}, {set_kana, 0x804A, 2}}},
    {"7-bit kana, 8-bit mark", jis::kana_in + "36 DE",
     {{set_kana, 0, 3}, {set_kana, 0x36, 1}, {set_kana, 0x5E, 1}}},
    {"8-bit kana, 7-bit mark", jis::kana_in + "B6 5E",
     {{set_kana, 0, 3}, {set_kana, 0x36, 1}, {set_kana, 0x5E, 1}}},
    {"8-bit kana keep the katakana state", jis::kana_in + "B1 B2 31",
     {{set_kana, 0, 3}, {set_kana, 0x31, 1}, {set_kana, 0x32, 1}, {set_kana, 0x31, 1}}},
    {"space is kana 20", jis::kana_in + "20", {{set_kana, 0, 3}, {set_kana, 0x20, 1}}},
    {"60 is handed over as kana", jis::kana_in + "60", {{set_kana, 0, 3}, {set_kana, 0x60, 1}}},
    {"7E is handed over as kana", jis::kana_in + "7E", {{set_kana, 0, 3}, {set_kana, 0x7E, 1}}},
    {"A0 ends the katakana run", jis::kana_in + "31 A0 31",
     {{set_kana, 0, 3}, {set_kana, 0x31, 1}, {set_byte, 0xA0, 1}, {set_byte, 0x31, 1}}},
    {"E0 ends the katakana run", jis::kana_in + "E0 31",
     {{set_kana, 0, 3}, {set_byte, 0xE0, 1}, {set_byte, 0x31, 1}}},
    {"8-bit kana byte outside the katakana state", "B1 31", {{set_byte, 0xB1, 1}, {set_byte, 0x31, 1}}},
    // a control byte or 7F ends a kanji run
    {"tab ends a kanji run", jis::kanji_in + "30 21 09 30 22",
     {{set_kanji, 0, 3}, {set_kanji, 0x3021, 2}, {set_byte, 0x09, 1}, {set_byte, 0x30, 1},
      {set_byte, 0x22, 1}}},
    {"7F ends a kanji run", jis::kanji_in + "30 21 7F 30 22",
     {{set_kanji, 0, 3}, {set_kanji, 0x3021, 2}, {set_byte, 0x7F, 1}, {set_byte, 0x30, 1},
      {set_byte, 0x22, 1}}},
    {"an escape after the tab resumes", jis::kanji_in + "30 21 09 " + jis::kanji_in + "30 22",
     {{set_kanji, 0, 3}, {set_kanji, 0x3021, 2}, {set_byte, 0x09, 1}, {set_kanji, 0, 3},
      {set_kanji, 0x3022, 2}}},
    {"ESC ( B after pass-through", "09 41 " + jis::ascii_in + "41",
     {{set_byte, 0x09, 1}, {set_byte, 0x41, 1}, {set_ascii, 0, 3}, {set_ascii, 0x41, 1}}},
    {"7F in the ASCII state", "7F 41", {{set_byte, 0x7F, 1}, {set_byte, 0x41, 1}}},
    {"NUL", "00", {{set_byte, 0x00, 1}}},
    // odd bytes in the kanji state pair with whatever follows
    {"odd byte at the end", jis::kanji_in + "30", {{set_kanji, 0, 3}, {set_kanji, 0x3000, 2}}},
    {"odd byte takes the ESC", jis::kanji_in + "30 " + jis::ascii_in,
     {{set_kanji, 0, 3}, {set_kanji, 0x301B, 2}, {set_kanji, 0x2842, 2}}},
    {"8-bit bytes in the kanji state", jis::kanji_in + "B0 A1",
     {{set_kanji, 0, 3}, {set_byte, 0xB0, 1}, {set_byte, 0xA1, 1}}},
    // escapes the reader does not know leave the ESC alone
    {"ESC $ ( E", "1B 24 28 45",
     {{set_byte, 0x1B, 1}, {set_byte, 0x24, 1}, {set_byte, 0x28, 1}, {set_byte, 0x45, 1}}},
    {"ESC $ A", "1B 24 41", {{set_byte, 0x1B, 1}, {set_byte, 0x24, 1}, {set_byte, 0x41, 1}}},
    {"ESC ( C", "1B 28 43", {{set_byte, 0x1B, 1}, {set_byte, 0x28, 1}, {set_byte, 0x43, 1}}},
    {"ESC $ ( J", "1B 24 28 4A",
     {{set_byte, 0x1B, 1}, {set_byte, 0x24, 1}, {set_byte, 0x28, 1}, {set_byte, 0x4A, 1}}},
    {"ESC $ Z", "1B 24 5A", {{set_byte, 0x1B, 1}, {set_byte, 0x24, 1}, {set_byte, 0x5A, 1}}},
    {"unknown escape in the kanji state", jis::kanji_in + "1B 24 41",
     {{set_kanji, 0, 3}, {set_byte, 0x1B, 1}, {set_byte, 0x24, 1}, {set_byte, 0x41, 1}}},
    // escapes cut short by the end of the line
    {"lone ESC", "41 1B", {{set_ascii, 0x41, 1}, {set_byte, 0x1B, 1}}},
    {"ESC $", "1B 24", {{set_byte, 0x1B, 1}, {set_byte, 0x24, 1}}},
    {"ESC $ (", "1B 24 28", {{set_byte, 0x1B, 1}, {set_byte, 0x24, 1}, {set_byte, 0x28, 1}}},
    {"ESC (", "1B 28", {{set_byte, 0x1B, 1}, {set_byte, 0x28, 1}}},
};

// In the kanji state a first byte such as 30 takes whatever follows. An ESC there is swallowed: 30
// 1B 28 42 gives 0x301B and 0x2842, and the state stays kanji. At the end of the line the partner
// is the 0 behind it, so 30 gives 0x3000 with length 2 although one byte is left; a loop that adds
// up lengths can land one past the end and must not wait for an exact match. Katakana are
// stricter: a mark folds only if it has the same width as its kana, so 36 5E is 0x4036 but 36 DE
// stays 0x36 and 0x5E.
TEST(read_jis, steps)
{
    // No state passes from row to row. The lone ESC row reads its 41 as set_ascii although the row
    // before it ends in set_byte, so rows can be added or moved freely.
    for (const auto& row : jis_cases) {
        // Some rows differ in a single byte of the escape, such as ESC $ A and ESC $ Z, so the
        // trace carries the input as well as the name.
        SCOPED_TRACE(std::string(row.name) + ": " + row.input);
        // The third argument that the EUC and Shift JIS tests pass stays at its default, and the
        // rows rely on a known start: 41 is set_ascii at the head of a line but set_byte after 09.
        // An unknown escape is not consumed whole. Its ESC alone is taken, as a control byte, and
        // that also ends a kanji run, so 24 41 after it are two single bytes and not the pair
        // 0x2441.
        EXPECT_EQ(describe(read_steps(read_jis, row.input)), describe(row.expected));
    }
}

}  // namespace
}  // namespace tavrik
