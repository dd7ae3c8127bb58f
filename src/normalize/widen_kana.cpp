// Half-width katakana to full-width JIS X 0208.
#include "normalize/kana_tables.h"
#include "normalize/normalize.h"

namespace tavrik {

void widen_kana(code_char& c)
{
    if (c.set != set_kana)
        return;
    const std::uint32_t kana = c.code & 0xFF;
    if (kana < first_kana || kana > last_kana) {
        // No katakana has this code (JIS katakana state, bytes 0x60..0x7E): pass the byte on.
        c = {set_byte, kana};
        return;
    }
    c = {set_kanji, kana_forms[(c.code >> 14) & 3][kana - first_kana]};
}

}  // namespace tavrik
