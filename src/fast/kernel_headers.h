// What every level's kernel file includes before it opens its own namespace: the rules the
// kernels are built from and the types they speak in.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "copy/utf8_copy.h"
#include "core/code_char.h"
#include "core/named_bytes.h"
#include "core/sjis_pair.h"
#include "detect/detect_code.h"
#include "detect/pair_rule.h"
#include "fast/code_point_table.h"
#include "fast/kernels.h"
#include "fast/pair_table.h"
#include "fast/run_extent.h"
#include "fast/text_scan.h"
#include "fast/utf8_line_scan.h"
#include "fast/vector/conditional_move.h"
#include "normalize/normalize.h"
#include "read/broken_bytes.h"
#include "read/readers.h"
#include "write/direct_output.h"
#include "copy/line_faults.h"
#include "write/replacement.h"
#include "write/writer_steps.h"

