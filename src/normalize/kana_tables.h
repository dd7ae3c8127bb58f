// The two half-width katakana tables, one row per kana code 0x20..0x5F.
#pragma once

#include <array>
#include <cstdint>

#include "read/code_char.h"

namespace tavrik {

inline constexpr std::uint8_t can_voice = 0x01;       // kana takes the voiced mark (entry + 1)
inline constexpr std::uint8_t can_semi_voice = 0x10;  // kana takes the semi-voiced mark (entry + 2)

// Only the flags are stored: JIS X 0208 puts the voiced (and semi-voiced) form of a
// kana right after the plain one, so the fold is an increment on kana_to_kanji.
inline constexpr std::array<std::uint8_t, 64> kana_voicing = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // (20) ｡ ｢ ｣ ､ ･ ｦ ｧ
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,  // ｰ ｱ ｲ ｳ ｴ ｵ ｶ ｷ
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,  // ｸ ｹ ｺ ｻ ｼ ｽ ｾ ｿ
    0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,  // ﾀ ﾁ ﾂ ﾃ ﾄ ﾅ ﾆ ﾇ
    0x00, 0x00, 0x11, 0x11, 0x11, 0x11, 0x11, 0x00,  // ﾈ ﾉ ﾊ ﾋ ﾌ ﾍ ﾎ ﾏ
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ﾐ ﾑ ﾒ ﾓ ﾔ ﾕ ﾖ ﾗ
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ﾘ ﾙ ﾚ ﾛ ﾜ ﾝ ﾞ ﾟ
};

// JIS X 0208 code of the full-width form of each kana; row 0x20 maps like ･.
inline constexpr std::array<std::uint32_t, 64> kana_to_kanji = {
    0x2126, 0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521,  // ・ 。 「 」 、 ・ ヲ ァ
    0x2523, 0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567, 0x2543,  // ィ ゥ ェ ォ ャ ュ ョ ッ
    0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D,  // ー ア イ ウ エ オ カ キ
    0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D,  // ク ケ コ サ シ ス セ ソ
    0x253F, 0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C,  // タ チ ツ テ ト ナ ニ ヌ
    0x254D, 0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E,  // ネ ノ ハ ヒ フ ヘ ホ マ
    0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569,  // ミ ム メ モ ヤ ユ ヨ ラ
    0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,  // リ ル レ ロ ワ ン ゛ ゜
};

static_assert(kana_voicing.size() == 0x60 - 0x20);
static_assert(kana_to_kanji.size() == 0x60 - 0x20);

inline constexpr std::uint32_t first_kana = 0x20;
inline constexpr std::uint32_t last_kana = 0x5F;

// Fold flags of a kana code; codes without a row take no mark.
constexpr std::uint8_t kana_flags(std::uint32_t kana)
{
    return kana >= first_kana && kana <= last_kana ? kana_voicing[kana - first_kana] : 0;
}

// The set_kana code of a kana, with the sound mark that follows it folded in where the
// kana takes that mark. Every reader folds by this one rule, each with its own mark bytes.
constexpr std::uint32_t fold_sound_mark(std::uint32_t kana, bool voiced_follows,
                                        bool semi_voiced_follows)
{
    const std::uint8_t flags = kana_flags(kana);
    if (voiced_follows && (flags & can_voice))
        return kana | voiced_mark;
    if (semi_voiced_follows && (flags & can_semi_voice))
        return kana | semi_voiced_mark;
    return kana;
}

// Whether a set_kana code took its following sound mark, and so consumed it.
constexpr bool has_sound_mark(std::uint32_t kana_code)
{
    return (kana_code & (voiced_mark | semi_voiced_mark)) != 0;
}

}  // namespace tavrik
