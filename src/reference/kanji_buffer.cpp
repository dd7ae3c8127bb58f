// The out-of-line half of kanji_buffer.
#include "reference/kanji_buffer.h"

namespace tavrik {

void kanji_buffer::flush()
{
    if (count != 0)
        target.append(reinterpret_cast<const char*>(staging), count);
    count = 0;
}

}  // namespace tavrik
