// Sound-mark folding, which every reader applies with its own mark bytes: a half-width
// voiced or semi-voiced mark after a kana that takes it becomes part of that kana.
#pragma once

#include <array>
#include <cstdint>

#include "core/code_char.h"
#include "normalize/kana_tables.h"

namespace tavrik {

inline constexpr std::uint8_t can_voice = 0x01;       // kana takes the voiced mark (entry + 1)
inline constexpr std::uint8_t can_semi_voice = 0x10;  // kana takes the semi-voiced mark (entry + 2)

// Only the flags are stored: the forms a folded mark gives are kana_forms of
// normalize/kana_tables.h.
inline constexpr std::array<std::uint8_t, 64> kana_voicing = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // (20) ｡ ｢ ｣ ､ ･ ｦ ｧ
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01,  // ｰ ｱ ｲ ｳ ｴ ｵ ｶ ｷ
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,  // ｸ ｹ ｺ ｻ ｼ ｽ ｾ ｿ
    0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,  // ﾀ ﾁ ﾂ ﾃ ﾄ ﾅ ﾆ ﾇ
    0x00, 0x00, 0x11, 0x11, 0x11, 0x11, 0x11, 0x00,  // ﾈ ﾉ ﾊ ﾋ ﾌ ﾍ ﾎ ﾏ
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ﾐ ﾑ ﾒ ﾓ ﾔ ﾕ ﾖ ﾗ
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ﾘ ﾙ ﾚ ﾛ ﾜ ﾝ ﾞ ﾟ
};

static_assert(kana_voicing.size() == last_kana + 1 - first_kana);

// A voiced form out of the table's order is one a kana takes.
static_assert([] {
    for (const voiced_form& row : voiced_out_of_order)
        if ((kana_voicing[row.kana - first_kana] & can_voice) == 0)
            return false;
    return true;
}());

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
