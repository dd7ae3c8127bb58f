// The three readers, and the one place that says which reads which encoding.
#pragma once

#include "read/euc.h"
#include "read/jis.h"
#include "read/sjis.h"

namespace tavrik {

// The reader of a line in code (code_jis, code_euc; anything else is read as Shift JIS).
constexpr reader_fn reader_for(text_code code)
{
    switch (code) {
    case code_jis: return read_jis;
    case code_euc: return read_euc;
    default: return read_sjis;
    }
}

}  // namespace tavrik
