// The UTF-8 reader: sequences to JIS codes, half-width katakana with their sound marks,
// combining sound marks, characters without a code, and the bytes of malformed or cut sequences one by one.
#include <gtest/gtest.h>

#include <string>

#include "read/readers.h"
#include "reader_steps.h"

namespace tavrik {
namespace {

using test::describe;
using test::read_steps;
using test::reader_case;
using test::record_in;

const reader_case utf8_cases[] = {
    {"ASCII and controls", "41 09 7F", {{set_ascii, 0x41, 1}, {set_byte, 0x09, 1}, {set_byte, 0x7F, 1}}},
    {"hiragana a", "E3 81 82", {{set_kanji, 0x2422, 3}}},
    {"kanji", "E5 90 8D", {{set_kanji, 0x4C3E, 3}}},
    {"two-byte sequence with a code: section sign", "C2 A7", {{set_kanji, 0x2178, 2}}},
    {"wave dash U+301C folds onto 0x2141", "E3 80 9C", {{set_kanji, 0x2141, 3}}},
    {"fullwidth tilde U+FF5E is 0x2141 too", "EF BD 9E", {{set_kanji, 0x2141, 3}}},
    {"minus sign U+2212 folds onto 0x215D", "E2 88 92", {{set_kanji, 0x215D, 3}}},
    {"circled one is NEC row 13", "E2 91 A0", {{set_kanji, 0x2D21, 3}}},
    {"small roman one is its NEC-selected code", "E2 85 B0", {{set_kanji, 0x7C71, 3}}},
    {"private use U+E000 is the first user-defined code", "EE 80 80", {{set_kanji, 0x7F21, 3}}},
    {"a JIS X 0212 character", "E4 B8 82", {{set_supplement, 0x3021, 3}}},
    {"no JIS code: euro sign", "E2 82 AC", {{set_ascii, '?', 3}}},
    {"no JIS code: four bytes", "F0 9F 98 80", {{set_ascii, '?', 4}}},
    // half-width katakana as their JIS X 0201 codes, sound marks folded as in Shift JIS
    {"half-width ka", "EF BD B6", {{set_kana, 0x36, 3}}},
    {"half-width ka with voiced mark", "EF BD B6 EF BE 9E", {{set_kana, 0x36 | voiced_mark, 6}}},
    {"half-width ha with semi-voiced mark", "EF BE 8A EF BE 9F", {{set_kana, 0x4A | semi_voiced_mark, 6}}},
    {"a kana that takes no mark leaves it", "EF BD B1 EF BE 9E", {{set_kana, 0x31, 3}, {set_kana, 0x5E, 3}}},
    {"first and last half-width kana", "EF BD A1 EF BE 9F", {{set_kana, 0x21, 3}, {set_kana, 0x5F, 3}}},
    {"a kana before U+FF5E, which shares EF and 9E with the voiced mark, leaves it", "EF BD B6 EF BD 9E",
     {{set_kana, 0x36, 3}, {set_kanji, 0x2141, 3}}},
    // combining sound marks: folded into the kana before them that takes them, else as
    // the spacing marks; a half-width kana takes them as it takes its own
    {"ka and U+3099 are ga", "E3 81 8B E3 82 99", {{set_kanji, 0x242C, 6}}},
    {"ho and U+309A are po", "E3 83 9B E3 82 9A", {{set_kanji, 0x255D, 6}}},
    {"U+3099 after a kana without the form", "E3 81 82 E3 82 99", {{set_kanji, 0x2422, 3}, {set_kanji, 0x212B, 3}}},
    {"U+3099 after u, whose form has no JIS code", "E3 81 86 E3 82 99", {{set_kanji, 0x2426, 3}, {set_kanji, 0x212B, 3}}},
    {"U+309A alone", "E3 82 9A", {{set_kanji, 0x212C, 3}}},
    {"half-width ka with U+3099", "EF BD B6 E3 82 99", {{set_kana, 0x36 | voiced_mark, 6}}},
    {"half-width ka with its mark, then U+3099", "EF BD B6 EF BE 9E E3 82 99",
     {{set_kana, 0x36 | voiced_mark, 6}, {set_kanji, 0x212B, 3}}},
    {"combining mark cut short after a kana", "E3 81 8B E3 82", {{set_kanji, 0x242B, 3}, {set_byte, 0xE3, 1}, {set_byte, 0x82, 1}}},
    // malformed: each byte alone
    {"overlong two bytes", "C0 AF", {{set_byte, 0xC0, 1}, {set_byte, 0xAF, 1}}},
    {"overlong three bytes", "E0 80 AF", {{set_byte, 0xE0, 1}, {set_byte, 0x80, 1}, {set_byte, 0xAF, 1}}},
    {"surrogate", "ED A0 80", {{set_byte, 0xED, 1}, {set_byte, 0xA0, 1}, {set_byte, 0x80, 1}}},
    {"above U+10FFFF", "F4 90 80 80",
     {{set_byte, 0xF4, 1}, {set_byte, 0x90, 1}, {set_byte, 0x80, 1}, {set_byte, 0x80, 1}}},
    {"lone continuation", "80 41", {{set_byte, 0x80, 1}, {set_ascii, 0x41, 1}}},
    {"F5 is no lead", "F5 80 80 80", {{set_byte, 0xF5, 1}, {set_byte, 0x80, 1}, {set_byte, 0x80, 1}, {set_byte, 0x80, 1}}},
    // cut short by the end of the line: the 0 past it is no continuation
    {"last character cut short", "E3 81", {{set_byte, 0xE3, 1}, {set_byte, 0x81, 1}}},
    {"sound mark cut short after a kana", "EF BD B6 EF BE", {{set_kana, 0x36, 3}, {set_byte, 0xEF, 1}, {set_byte, 0xBE, 1}}},
};

TEST(read_utf8, steps)
{
    for (const auto& row : utf8_cases) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.input);
        EXPECT_EQ(describe(read_steps(read_utf8, row.input, record_in::rubbish)), describe(row.expected));
    }
}

}  // namespace
}  // namespace tavrik
