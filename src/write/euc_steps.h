// The EUC-JP writer's steps: no shift state; double-byte codes go out with both high bits set.
#pragma once

#include "core/code_char.h"
#include "core/named_bytes.h"

namespace tavrik {

struct euc_steps {
    static constexpr text_code encoding = code_euc;

    // Whether the character has a code here: the kanji rows past the 94 x 94 set, the
    // user-defined ones of Shift JIS, have none, and go out as their bytes stand.
    static constexpr bool has_code(const code_char& c) { return c.set != set_kanji || (c.code >> 8) <= 0x7E; }

    template <typename Out>
    void emit(const code_char& c, Out& out)
    {
        if (c.set == set_kanji) {
            out.put_code(c.code | 0x8080);
        } else if (c.set == set_supplement) {
            out.put_byte(single_shift_3);
            out.put_code(c.code | 0x8080);
        } else {
            out.put_code(c.code);
        }
    }

    template <typename Out>
    void switch_set(std::uint32_t, Out&) {}  // no shift state

    template <typename Out>
    void end_line(Out&) {}
};

}  // namespace tavrik
