// What every level's kernel file includes before it opens its own namespace: the rules the
// kernels are built from and the types they speak in.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/code_char.h"
#include "core/named_bytes.h"
#include "core/sjis_pair.h"
#include "detect/detect_code.h"
#include "fast/kernels.h"
#include "fast/pair_table.h"
#include "fast/run_extent.h"
#include "fast/text_scan.h"
#include "normalize/normalize.h"
#include "read/readers.h"
#include "write/direct_output.h"
#include "write/utf8_copy.h"
#include "write/writer_steps.h"

namespace tavrik {

// What the UTF-8 blocks of a level that has them found in a line, up to `checked`, a
// character start: whether its bytes break UTF-8, hold a lead of three or four bytes, a
// 0x0D or 0x1A, or a half-width katakana (EF BD, EF BE).
struct utf8_blocks_seen {
    std::size_t checked = 0;
    bool broken = false;
    bool long_sequence = false;
    bool rare_byte = false;
    bool kana = false;
};

}  // namespace tavrik
