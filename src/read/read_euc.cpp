// EUC-JP reader: one character per call; malformed bytes go on one at a time.
#include "read/decode_euc.h"

namespace tavrik {

std::size_t read_euc(const std::uint8_t* p, code_char& c)
{
    return decode_euc(p, c);
}

}  // namespace tavrik
