// IBM extension characters of Shift JIS moved into the 94 x 94 space, onto their NEC twins.
#include "normalize/normalize.h"

namespace tavrik {

namespace {

constexpr std::uint32_t ibm_first = ibm_extension_first;
constexpr std::uint32_t ibm_last = 0x972C;   // Shift JIS FC 4B
constexpr std::uint32_t ibm_kanji_first = 0x933D;  // FA 5C, first of the 360 extension kanji
constexpr std::uint32_t nec_selected_first = 0x7921;  // Shift JIS ED 40

// The symbols between the Roman numerals and the kanji block, by code - 0x9339.
constexpr std::uint32_t nec_row13_symbols[] = {
    0x2D6A,  // ㈱ parenthesised stock company (FA 58 -> 87 8A)
    0x2D62,  // № numero sign (FA 59 -> 87 82)
    0x2D64,  // ℡ telephone sign (FA 5A -> 87 84)
    0x2D7A,  // ∵ because (FA 5B -> 87 9A)
};

}  // namespace

void map_ibm_extension(code_char& c)
{
    const std::uint32_t code = c.code;
    const std::uint32_t cell = code & 0xFF;
    if (code < ibm_first || code > ibm_last || cell < 0x21 || cell > 0x7E)
        return;
    if (code <= 0x932A) {         // ⅰ..ⅹ small Roman numerals -> NEC-selected ED/EE
        c.code = code - 0x16B0;
    } else if (code <= 0x9334) {  // Ⅰ..Ⅹ capital Roman numerals -> NEC row 13
        c.code = code - 0x65F6;
    } else if (code <= 0x9338) {  // ￢ ￤ ＇ ＂ -> NEC-selected
        c.code = code - 0x16BA;
    } else if (code < ibm_kanji_first) {
        c.code = nec_row13_symbols[code - 0x9339];
    } else {
        // The 360 kanji keep their order: renumber them across 94-cell rows.
        const std::uint32_t row = code >> 8;
        const std::uint32_t index = (row - 0x93) * 94 + (cell - 0x21) - (ibm_kanji_first - ibm_first);
        c.code = nec_selected_first + (index / 94) * 0x100 + index % 94;
    }
}

}  // namespace tavrik
