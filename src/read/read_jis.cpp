// JIS 7-bit reader: escape sequences and SO/SI switch the shift state kept in c.set.
#include "read/decode_jis.h"

namespace tavrik {

std::size_t read_jis(const std::uint8_t* p, code_char& c)
{
    return decode_jis(p, c);
}

}  // namespace tavrik
