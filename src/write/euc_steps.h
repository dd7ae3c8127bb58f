// The EUC-JP writer's steps: no shift state; double-byte codes go out with both high bits set.
#pragma once

#include "core/code_char.h"
#include "core/named_bytes.h"

namespace tavrik {

struct euc_steps {
    static constexpr text_code encoding = code_euc;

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
