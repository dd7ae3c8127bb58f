// Shift JIS reader: one character per call, sound marks folded into half-width kana.
#include "read/decode_sjis.h"

namespace tavrik {

std::size_t read_sjis(const std::uint8_t* p, code_char& c)
{
    return decode_sjis(p, c);
}

}  // namespace tavrik
