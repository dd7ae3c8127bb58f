// EUC-JP writer: no shift state; double-byte codes go out with both high bits set.
#include "write/reencode.h"
#include "write/writers.h"

namespace tavrik {

namespace {

constexpr std::uint8_t single_shift_3 = 0x8F;

struct euc_steps {
    void emit(const code_char& c, kanji_buffer& out)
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

    void end_line(kanji_buffer&) {}
};

}  // namespace

std::string write_euc(std::string_view line, reader_fn reader)
{
    return reencode_line(line, reader, euc_steps{});
}

}  // namespace tavrik
