// Rewrites each decoded character before it is written: IBM remapping, then kana widening.
#pragma once

#include "read/code_char.h"

namespace tavrik {

// Moves an IBM extension code (rows 0x93..0x97) onto its NEC-selected or NEC row-13 code.
void map_ibm_extension(code_char& c);

// Turns a set_kana character into the full-width set_kanji one; other sets pass unchanged.
void widen_kana(code_char& c);

inline void normalize_char(code_char& c)
{
    map_ibm_extension(c);
    widen_kana(c);
}

}  // namespace tavrik
