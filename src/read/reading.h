// What the fast paths know of a reader, beside the reader itself. Each of read/jis.h,
// read/sjis.h, read/euc.h and read/utf8.h states it for its own encoding in a struct of this shape:
//
//   encoding      the text_code the reader reads;
//   look_ahead    the bytes after the first that one step may read;
//   decode        the reader's step itself;
//   printable_set     the set in which printable ASCII reads as itself, keeping the state,
//                 in the state the record is in; no_printable_set where it does not;
//   has_pair_table    whether a table indexed by the next two bytes ever stands for a step;
//   pair_state    the state in which a table indexed by the next two bytes stands for a step;
//   pair_table_applies / pair_table_covers
//                 whether such a table stands for the step in this state, from this byte.
#pragma once

#include <cstdint>

#include "core/code_char.h"

namespace tavrik {

// No set: a reader state in which printable ASCII does not read as itself.
inline constexpr std::uint32_t no_printable_set = 0xFFFFFFFF;

}  // namespace tavrik
