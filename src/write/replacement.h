// What --replace writes for each broken byte: U+FFFD in UTF-8, '?' in the other codes, so
// that every output is well-formed in its code. Without it broken bytes pass through.
#pragma once

#include <cstddef>

#include "core/code_char.h"

namespace tavrik {

// Whether broken bytes are replaced: set once, before anything is converted.
inline bool replace_broken_bytes = false;

// Writes `count` replacement characters, through the writer so that JIS output returns to
// ASCII before its '?'.
template <typename Writer, typename Out>
void put_replacements(Writer& writer, Out& out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (Writer::encoding == code_utf8)
            out.put_string("\xEF\xBF\xBD");  // U+FFFD
        else
            writer.emit(code_char{set_ascii, '?'}, out);
    }
}

}  // namespace tavrik
