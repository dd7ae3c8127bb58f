// The four readers, and the one place that says which reads which encoding.
#pragma once

#include "read/euc.h"
#include "read/jis.h"
#include "read/sjis.h"
#include "read/utf8.h"

namespace tavrik {

// The reader of a line in code (code_jis, code_euc, code_utf8; anything else is read as Shift JIS).
constexpr reader_fn reader_for(text_code code)
{
    switch (code) {
    case code_jis: return read_jis;
    case code_euc: return read_euc;
    case code_utf8: return read_utf8;
    default: return read_sjis;
    }
}

}  // namespace tavrik
