// EUC-JP writer: no shift state; double-byte codes go out with both high bits set.
#include "write/reencode.h"
#include "write/writers.h"

namespace tavrik {

namespace {

constexpr std::uint8_t single_shift_3 = 0x8F;

struct euc_steps {
    static constexpr text_code encoding = code_euc;
    // Two bytes per input byte at most: a kana byte becomes a kanji pair.
    static constexpr std::size_t max_growth = 2;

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

static_assert(output_room(code_euc, 0) == euc_steps::max_growth);

}  // namespace

std::string write_euc(std::string_view line, reader_fn reader)
{
    std::string result;
    append_euc(result, line, reader);
    return result;
}

void append_euc(std::string& result, std::string_view line, reader_fn reader)
{
    reencode_into(result, line, reader, euc_steps{});
}

std::uint8_t* write_euc_at(std::uint8_t* out, std::string_view line, text_code line_code)
{
    return reencode_code_at(out, line, line_code, euc_steps{});
}

std::string plain_write_euc(std::string_view line, reader_fn reader)
{
    return reencode_line(line, reader, euc_steps{});
}

}  // namespace tavrik
