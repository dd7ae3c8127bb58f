// The katakana tables checked against the characters themselves, and widen_kana.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string_view>

#include "normalize/kana_tables.h"
#include "read/sound_mark.h"
#include "normalize/normalize.h"

namespace tavrik {
namespace {

// The code point of a UTF-8 string holding one character; 0 for an empty string.
std::uint32_t code_point(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])); };
    EXPECT_EQ(utf8.size(), 3u) << "only three-byte characters occur here";
    return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

// JIS X 0208 code of a full-width character, worked out independently of the tables:
// row 5 holds the katakana in Unicode order; the punctuation is listed, as given by
//   printf '。「」、・ー゛゜' | iconv -f UTF-8 -t EUC-JP | od -An -tx1
//   -> a1a3 a1d6 a1d7 a1a2 a1a6 a1bc a1ab a1ac
// (and iconv -t EUC-JP on U+30A1..U+30F6 gives A5A1..A5F6, the arithmetic below).
std::uint32_t jis_of(std::string_view utf8)
{
    const std::uint32_t cp = code_point(utf8);
    if (cp >= 0x30A1 && cp <= 0x30F6)
        return 0x2521 + (cp - 0x30A1);
    switch (cp) {
    case 0x3002: return 0x2123;  // 。
    case 0x300C: return 0x2156;  // 「
    case 0x300D: return 0x2157;  // 」
    case 0x3001: return 0x2122;  // 、
    case 0x30FB: return 0x2126;  // ・
    case 0x30FC: return 0x213C;  // ー
    case 0x309B: return 0x212B;  // ゛
    case 0x309C: return 0x212C;  // ゜
    default: ADD_FAILURE() << "no JIS code known for U+" << std::hex << cp; return 0;
    }
}

struct kana_row {
    std::uint32_t kana;
    const char* half;         // the JIS X 0201 character (U+FF61.. for 0x21..)
    const char* full;         // its full-width form
    const char* voiced;       // with the voiced sound mark, if the kana takes one
    const char* semi_voiced;  // with the semi-voiced sound mark, if it takes one
};

const kana_row kana_rows[] = {
    {0x20, "", "・", "", ""},  // no katakana: maps like the middle dot
    {0x21, "｡", "。", "", ""}, {0x22, "｢", "「", "", ""}, {0x23, "｣", "」", "", ""},
    {0x24, "､", "、", "", ""}, {0x25, "･", "・", "", ""}, {0x26, "ｦ", "ヲ", "", ""},
    {0x27, "ｧ", "ァ", "", ""}, {0x28, "ｨ", "ィ", "", ""}, {0x29, "ｩ", "ゥ", "", ""},
    {0x2A, "ｪ", "ェ", "", ""}, {0x2B, "ｫ", "ォ", "", ""}, {0x2C, "ｬ", "ャ", "", ""},
    {0x2D, "ｭ", "ュ", "", ""}, {0x2E, "ｮ", "ョ", "", ""}, {0x2F, "ｯ", "ッ", "", ""},
    {0x30, "ｰ", "ー", "", ""}, {0x31, "ｱ", "ア", "", ""}, {0x32, "ｲ", "イ", "", ""},
    {0x33, "ｳ", "ウ", "ヴ", ""},  // ヴ stands apart, at the end of row 5
    {0x34, "ｴ", "エ", "", ""}, {0x35, "ｵ", "オ", "", ""},
    {0x36, "ｶ", "カ", "ガ", ""}, {0x37, "ｷ", "キ", "ギ", ""}, {0x38, "ｸ", "ク", "グ", ""},
    {0x39, "ｹ", "ケ", "ゲ", ""}, {0x3A, "ｺ", "コ", "ゴ", ""}, {0x3B, "ｻ", "サ", "ザ", ""},
    {0x3C, "ｼ", "シ", "ジ", ""}, {0x3D, "ｽ", "ス", "ズ", ""}, {0x3E, "ｾ", "セ", "ゼ", ""},
    {0x3F, "ｿ", "ソ", "ゾ", ""}, {0x40, "ﾀ", "タ", "ダ", ""}, {0x41, "ﾁ", "チ", "ヂ", ""},
    {0x42, "ﾂ", "ツ", "ヅ", ""}, {0x43, "ﾃ", "テ", "デ", ""}, {0x44, "ﾄ", "ト", "ド", ""},
    {0x45, "ﾅ", "ナ", "", ""}, {0x46, "ﾆ", "ニ", "", ""}, {0x47, "ﾇ", "ヌ", "", ""},
    {0x48, "ﾈ", "ネ", "", ""}, {0x49, "ﾉ", "ノ", "", ""},
    {0x4A, "ﾊ", "ハ", "バ", "パ"}, {0x4B, "ﾋ", "ヒ", "ビ", "ピ"}, {0x4C, "ﾌ", "フ", "ブ", "プ"},
    {0x4D, "ﾍ", "ヘ", "ベ", "ペ"}, {0x4E, "ﾎ", "ホ", "ボ", "ポ"},
    {0x4F, "ﾏ", "マ", "", ""}, {0x50, "ﾐ", "ミ", "", ""}, {0x51, "ﾑ", "ム", "", ""},
    {0x52, "ﾒ", "メ", "", ""}, {0x53, "ﾓ", "モ", "", ""}, {0x54, "ﾔ", "ヤ", "", ""},
    {0x55, "ﾕ", "ユ", "", ""}, {0x56, "ﾖ", "ヨ", "", ""}, {0x57, "ﾗ", "ラ", "", ""},
    {0x58, "ﾘ", "リ", "", ""}, {0x59, "ﾙ", "ル", "", ""}, {0x5A, "ﾚ", "レ", "", ""},
    {0x5B, "ﾛ", "ロ", "", ""}, {0x5C, "ﾜ", "ワ", "", ""}, {0x5D, "ﾝ", "ン", "", ""},
    {0x5E, "ﾞ", "゛", "", ""}, {0x5F, "ﾟ", "゜", "", ""},
};

TEST(kana_tables, rows_follow_the_characters)
{
    ASSERT_EQ(std::size(kana_rows), kana_to_kanji.size());
    for (std::size_t i = 0; i < std::size(kana_rows); ++i) {
        const kana_row& row = kana_rows[i];
        SCOPED_TRACE(row.full);
        ASSERT_EQ(row.kana, first_kana + i);
        if (row.kana >= 0x21) {  // the statement itself: JIS X 0201 kana k is U+FF40 + k
            EXPECT_EQ(code_point(row.half), 0xFF40 + row.kana);
        }

        const std::uint32_t entry = kana_to_kanji[i];
        EXPECT_EQ(entry, jis_of(row.full));
        const std::uint8_t expected_flags = (*row.voiced ? can_voice : 0) | (*row.semi_voiced ? can_semi_voice : 0);
        EXPECT_EQ(kana_voicing[i], expected_flags);
        if (*row.voiced) {
            EXPECT_EQ(kana_forms[1][i], jis_of(row.voiced));
        }
        if (*row.semi_voiced) {
            EXPECT_EQ(kana_forms[2][i], jis_of(row.semi_voiced));
        }
    }
}

TEST(widen_kana, every_kana_with_and_without_its_marks)
{
    const auto expect_widens = [](std::uint32_t code, const char* full) {
        code_char c{set_kana, code};
        widen_kana(c);
        EXPECT_EQ(c.set, set_kanji);
        EXPECT_EQ(c.code, jis_of(full)) << "from 0x" << std::hex << code;
    };
    for (const kana_row& row : kana_rows) {
        SCOPED_TRACE(row.full);
        expect_widens(row.kana, row.full);
        if (*row.voiced)
            expect_widens(row.kana | voiced_mark, row.voiced);
        if (*row.semi_voiced)
            expect_widens(row.kana | semi_voiced_mark, row.semi_voiced);
    }
}

TEST(widen_kana, other_sets_unchanged)
{
    const code_char cases[] = {
        {set_ascii, 0x41},
        {set_ascii, 0x4041},
        {set_byte, 0x80},
        {set_byte, 0x8036},
        {set_kanji, 0x3021},
        {set_kanji, 0x4036},
        {set_kanji, 0x804A},
        {set_kanji, 0xC021},
        {set_supplement, 0x2237},
        {set_supplement, 0x4036},
        {set_supplement, 0x8036},
    };
    for (const code_char& before : cases) {
        SCOPED_TRACE(testing::Message() << "set " << before.set << " code 0x" << std::hex << before.code);
        code_char c = before;
        widen_kana(c);
        EXPECT_EQ(c.set, before.set);
        EXPECT_EQ(c.code, before.code);
    }
}

// A kana code with no row in the tables goes on as the plain byte, never as set_kana.
TEST(widen_kana, code_outside_the_tables_becomes_its_byte)
{
    for (std::uint32_t kana = 0; kana <= 0xFF; ++kana) {
        if (kana >= first_kana && kana <= last_kana)
            continue;
        for (const std::uint32_t mark : {0u, voiced_mark, semi_voiced_mark}) {
            SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << (kana | mark));
            code_char c{set_kana, kana | mark};
            normalize_char(c);
            EXPECT_EQ(c.set, set_byte);
            EXPECT_EQ(c.code, kana);
        }
    }
}

}  // namespace
}  // namespace tavrik
