// The full-width form of each half-width katakana, one row per kana code 0x20..0x5F.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/code_char.h"

namespace tavrik {

// JIS X 0208 code of the full-width form of each kana; row 0x20 maps like ･. A voiced or
// semi-voiced form is the entry plus 1 or 2, as JIS X 0208 orders them, but for the rows
// of voiced_out_of_order below.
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

static_assert(kana_to_kanji.size() == last_kana + 1 - first_kana);

// The voiced forms that do not stand right after their plain one: ヴ came to JIS X 0208
// after the other katakana, at the end of row 5.
struct voiced_form {
    std::uint32_t kana;
    std::uint32_t kanji;
};
inline constexpr voiced_form voiced_out_of_order[] = {
    {0x33, 0x2574},  // ｳﾞ ヴ
};

// The full-width form of each kana by the marks folded into it, as bits 14 and 15 of its
// code give them: the plain forms, the voiced ones, the semi-voiced ones, and a row for
// both marks, which no reader folds into one kana.
inline constexpr auto kana_forms = [] {
    std::array<std::array<std::uint32_t, 64>, 4> forms{};
    for (std::size_t marks = 0; marks < forms.size(); ++marks)
        for (std::size_t i = 0; i < kana_to_kanji.size(); ++i)
            forms[marks][i] = kana_to_kanji[i] + static_cast<std::uint32_t>(marks);
    for (const voiced_form& row : voiced_out_of_order)
        forms[1][row.kana - first_kana] = row.kanji;
    return forms;
}();

}  // namespace tavrik
