// Shift JIS reader: one character per call, sound marks folded into half-width kana.
#include "normalize/kana_tables.h"
#include "read/readers.h"

namespace tavrik {

namespace {

constexpr bool is_sjis_lead(std::uint8_t b)
{
    return in_range(b, 0x81, 0x9F) || in_range(b, 0xE0, 0xFC);
}

constexpr bool is_sjis_trail(std::uint8_t b)
{
    return in_range(b, 0x40, 0x7E) || in_range(b, 0x80, 0xFC);
}

constexpr std::uint8_t half_voiced = 0xDE;       // ﾞ
constexpr std::uint8_t half_semi_voiced = 0xDF;  // ﾟ

}  // namespace

std::size_t read_sjis(const std::uint8_t* p, code_char& c)
{
    const std::uint8_t lead = p[0];
    if (lead < 0x80) {
        c = {in_range(lead, 0x20, 0x7E) ? set_ascii : set_byte, lead};
        return 1;
    }
    if (in_range(lead, 0xA1, 0xDF)) {  // half-width katakana
        const std::uint32_t kana = lead - 0x80u;
        const std::uint8_t flags = kana_flags(kana);
        if (p[1] == half_voiced && (flags & can_voice)) {
            c = {set_kana, kana | voiced_mark};
            return 2;
        }
        if (p[1] == half_semi_voiced && (flags & can_semi_voice)) {
            c = {set_kana, kana | semi_voiced_mark};
            return 2;
        }
        c = {set_kana, kana};
        return 1;
    }
    if (is_sjis_lead(lead) && is_sjis_trail(p[1])) {
        c = {set_kanji, sjis_pair_to_jis(lead, p[1])};
        return 2;
    }
    c = {set_byte, lead};  // 0x80, 0xA0, 0xFD..0xFF or a lead without its trail
    return 1;
}

}  // namespace tavrik
