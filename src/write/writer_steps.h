// A writer is its steps: emit(character, out) for each normalised character,
// switch_set(set, out) where a run of one set starts, end_line(out) at the end of the
// line. They write only through out's put_byte, put_code and put_string.
#pragma once

#include "write/euc_steps.h"
#include "write/jis_steps.h"
#include "write/output_growth.h"
#include "write/sjis_steps.h"
#include "write/utf8_steps.h"

namespace tavrik {

// A writer with a shift state keeps the set of the last character it wrote in last_set.
template <typename Writer>
constexpr bool has_shift_state = requires(Writer w) { w.last_set; };

}  // namespace tavrik
