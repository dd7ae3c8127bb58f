// Rewrites each decoded character before it is written: IBM remapping, then kana widening.
#pragma once

#include "core/code_char.h"

namespace tavrik {

inline constexpr std::uint32_t ibm_extension_first = 0x9321;  // Shift JIS FA 40

// The kanji rows that normalize_char never changes: every row before the IBM extension's.
// The fast paths copy pairs of these rows without asking it.
inline constexpr std::uint32_t last_unchanged_row = (ibm_extension_first >> 8) - 1;
static_assert((ibm_extension_first & 0xFF) == 0x21, "the IBM extension starts a row");

// Moves an IBM extension code (rows 0x93..0x97) onto its NEC-selected or NEC row-13 code.
void map_ibm_extension(code_char& c);

// Turns a set_kana character into the full-width set_kanji one; other sets pass unchanged.
void widen_kana(code_char& c);

// The two tests in front keep the calls off the path of ordinary characters; each function
// would leave such a character unchanged anyway.
inline void normalize_char(code_char& c)
{
    if (c.code >= ibm_extension_first)
        map_ibm_extension(c);
    if (c.set == set_kana)
        widen_kana(c);
}

}  // namespace tavrik
