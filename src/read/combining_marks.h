// The combining sound marks of UTF-8, U+3099 and U+309A: the kana that each folds into,
// and the character that the fold gives.
#pragma once

#include <array>
#include <cstdint>

namespace tavrik {

// U+3099 (E3 82 99) and U+309A (E3 82 9A): which of the two starts at p, 0 for neither.
inline constexpr std::uint32_t combining_voiced = 1;
inline constexpr std::uint32_t combining_semi_voiced = 2;
constexpr std::uint32_t combining_mark_at(const std::uint8_t* p)
{
    if (p[0] != 0xE3 || p[1] != 0x82)
        return 0;
    return p[2] == 0x99 ? combining_voiced : p[2] == 0x9A ? combining_semi_voiced : 0;
}

// Each kana that composes with a mark, by code point, and what it composes into with
// U+3099 and with U+309A (0: nothing). The reader folds only where the composed character
// has a JIS code: ゔ and ヷ..ヺ have none, so their marks stay marks.
struct combining_form {
    std::uint32_t kana;
    std::uint32_t voiced;
    std::uint32_t semi_voiced;
};
inline constexpr combining_form combining_forms[] = {
    {0x3046, 0x3094, 0}, {0x304B, 0x304C, 0}, {0x304D, 0x304E, 0}, {0x304F, 0x3050, 0},  // う ゔ, か が, き ぎ, く ぐ
    {0x3051, 0x3052, 0}, {0x3053, 0x3054, 0}, {0x3055, 0x3056, 0}, {0x3057, 0x3058, 0},  // け げ, こ ご, さ ざ, し じ
    {0x3059, 0x305A, 0}, {0x305B, 0x305C, 0}, {0x305D, 0x305E, 0}, {0x305F, 0x3060, 0},  // す ず, せ ぜ, そ ぞ, た だ
    {0x3061, 0x3062, 0}, {0x3064, 0x3065, 0}, {0x3066, 0x3067, 0}, {0x3068, 0x3069, 0},  // ち ぢ, つ づ, て で, と ど
    {0x306F, 0x3070, 0x3071}, {0x3072, 0x3073, 0x3074}, {0x3075, 0x3076, 0x3077},        // は ば ぱ, ひ び ぴ, ふ ぶ ぷ
    {0x3078, 0x3079, 0x307A}, {0x307B, 0x307C, 0x307D}, {0x309D, 0x309E, 0},             // へ べ ぺ, ほ ぼ ぽ, ゝ ゞ
    {0x30A6, 0x30F4, 0}, {0x30AB, 0x30AC, 0}, {0x30AD, 0x30AE, 0}, {0x30AF, 0x30B0, 0},  // ウ ヴ, カ ガ, キ ギ, ク グ
    {0x30B1, 0x30B2, 0}, {0x30B3, 0x30B4, 0}, {0x30B5, 0x30B6, 0}, {0x30B7, 0x30B8, 0},  // ケ ゲ, コ ゴ, サ ザ, シ ジ
    {0x30B9, 0x30BA, 0}, {0x30BB, 0x30BC, 0}, {0x30BD, 0x30BE, 0}, {0x30BF, 0x30C0, 0},  // ス ズ, セ ゼ, ソ ゾ, タ ダ
    {0x30C1, 0x30C2, 0}, {0x30C4, 0x30C5, 0}, {0x30C6, 0x30C7, 0}, {0x30C8, 0x30C9, 0},  // チ ヂ, ツ ヅ, テ デ, ト ド
    {0x30CF, 0x30D0, 0x30D1}, {0x30D2, 0x30D3, 0x30D4}, {0x30D5, 0x30D6, 0x30D7},        // ハ バ パ, ヒ ビ ピ, フ ブ プ
    {0x30D8, 0x30D9, 0x30DA}, {0x30DB, 0x30DC, 0x30DD}, {0x30EF, 0x30F7, 0},             // ヘ ベ ペ, ホ ボ ポ, ワ ヷ
    {0x30F0, 0x30F8, 0}, {0x30F1, 0x30F9, 0}, {0x30F2, 0x30FA, 0}, {0x30FD, 0x30FE, 0},  // ヰ ヸ, ヱ ヹ, ヲ ヺ, ヽ ヾ
};

// The kana block U+3040..U+30FF, where every kana of the rows lies.
inline constexpr std::uint32_t first_combining_kana = 0x3040;
inline constexpr std::uint32_t combining_kana_count = 0xC0;

// combining_forms by code point: for each of the block, the character it composes into
// with U+3099 ([0]) and with U+309A ([1]), or 0.
inline constexpr auto combined_kana = [] {
    std::array<std::array<std::uint32_t, 2>, combining_kana_count> table{};
    for (const combining_form& row : combining_forms) {
        table[row.kana - first_combining_kana][0] = row.voiced;
        table[row.kana - first_combining_kana][1] = row.semi_voiced;
    }
    return table;
}();

// What the kana composes into with the mark (combining_voiced or combining_semi_voiced),
// or 0.
constexpr std::uint32_t combined_with_mark(std::uint32_t kana, std::uint32_t mark)
{
    const std::uint32_t index = kana - first_combining_kana;
    return index < combining_kana_count ? combined_kana[index][mark - 1] : 0;
}

}  // namespace tavrik
