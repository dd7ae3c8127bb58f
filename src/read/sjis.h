// The Shift JIS reader: one character per call, sound marks folded into half-width kana.
// Inline, so that the fast paths fold it into their loops. The block kernels
// (fast/blocks.h) restate its pair ranges.
#pragma once

#include "core/sjis_pair.h"
#include "read/reading.h"
#include "read/sound_mark.h"

namespace tavrik {

constexpr bool is_sjis_lead(std::uint8_t b)
{
    return in_range(b, 0x81, 0x9F) || in_range(b, 0xE0, 0xFC);
}

constexpr bool is_sjis_trail(std::uint8_t b)
{
    return in_range(b, 0x40, 0x7E) || in_range(b, 0x80, 0xFC);
}

constexpr bool is_sjis_kana(std::uint8_t b)
{
    return in_range(b, 0xA1, 0xDF);
}

inline std::size_t read_sjis(const std::uint8_t* p, code_char& c)
{
    constexpr std::uint8_t half_voiced = 0xDE;       // ﾞ
    constexpr std::uint8_t half_semi_voiced = 0xDF;  // ﾟ
    const std::uint8_t lead = p[0];
    if (lead < 0x80) {
        c = {in_range(lead, 0x20, 0x7E) ? set_ascii : set_byte, lead};
        return 1;
    }
    if (is_sjis_kana(lead)) {
        const std::uint32_t code =
            fold_sound_mark(lead - 0x80u, p[1] == half_voiced, p[1] == half_semi_voiced);
        c = {set_kana, code};
        return has_sound_mark(code) ? 2 : 1;
    }
    if (is_sjis_lead(lead) && is_sjis_trail(p[1])) {
        c = {set_kanji, sjis_pair_to_jis(lead, p[1])};
        return 2;
    }
    c = {set_byte, lead};  // 0x80, 0xA0, 0xFD..0xFF or a lead without its trail
    return 1;
}

// Printable ASCII reads as itself, set_ascii, in every state. A step looks at one byte
// ahead at most, so a table indexed by the next two bytes can stand for it in any state,
// for any first byte.
struct sjis_reading {
    static constexpr text_code encoding = code_sjis;
    static constexpr std::size_t look_ahead = 1;
    static std::size_t decode(const std::uint8_t* p, code_char& c) { return read_sjis(p, c); }
    static constexpr std::uint32_t printable_set(const code_char&) { return set_ascii; }
    static constexpr bool has_pair_table = true;
    static constexpr code_char pair_state{set_ascii, 0};
    static constexpr bool pair_table_applies(const code_char&) { return true; }
    static constexpr bool pair_table_covers(std::uint8_t) { return true; }
};

}  // namespace tavrik
