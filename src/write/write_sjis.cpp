// Shift JIS writer: no shift state; JIS X 0212 has no room here and becomes '?'.
#include "write/reencode.h"
#include "write/writers.h"

namespace tavrik {

namespace {

struct sjis_steps {
    static constexpr text_code encoding = code_sjis;
    // Two bytes per input byte at most: a kana byte becomes a kanji pair.
    static constexpr std::size_t max_growth = 2;

    template <typename Out>
    void emit(const code_char& c, Out& out)
    {
        if (c.set == set_kanji)
            put_kanji(c.code, out);
        else if (c.set == set_supplement)
            out.put_byte('?');
        else
            out.put_code(c.code);
    }

    template <typename Out>
    void switch_set(std::uint32_t, Out&) {}  // no shift state

    template <typename Out>
    void end_line(Out&) {}

    // jis_to_sjis_pair for rows 0x21..0x98 and cells 0x21..0x7E. Other codes come only
    // from broken JIS input and go out as they stand, as the JIS writer does.
    template <typename Out>
    static void put_kanji(std::uint32_t code, Out& out)
    {
        const std::uint32_t row = code >> 8;
        const std::uint32_t cell = code & 0xFF;
        if (row < 0x21 || row > 0x98 || cell < 0x21 || cell > 0x7E) {
            out.put_code(code);
            return;
        }
        const std::uint32_t pair = jis_to_sjis_pair(code);
        out.put_code(pair >> 8);
        out.put_code(pair & 0xFF);
    }
};

static_assert(output_room(code_sjis, 0) == sjis_steps::max_growth);

}  // namespace

std::string write_sjis(std::string_view line, reader_fn reader)
{
    std::string result;
    append_sjis(result, line, reader);
    return result;
}

void append_sjis(std::string& result, std::string_view line, reader_fn reader)
{
    reencode_into(result, line, reader, sjis_steps{});
}

std::uint8_t* write_sjis_at(std::uint8_t* out, std::string_view line, text_code line_code)
{
    return reencode_code_at(out, line, line_code, sjis_steps{});
}

std::string plain_write_sjis(std::string_view line, reader_fn reader)
{
    return reencode_line(line, reader, sjis_steps{});
}

}  // namespace tavrik
