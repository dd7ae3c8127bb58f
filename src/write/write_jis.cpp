// JIS 7-bit writer: an escape sequence on every switch of set, back to ASCII at line end.
#include "write/reencode.h"
#include "write/writers.h"

namespace tavrik {

namespace {

constexpr const char* kanji_in = "\x1B$B";        // ESC $ B
constexpr const char* supplement_in = "\x1B$(D";  // ESC $ ( D
constexpr const char* ascii_in = "\x1B(B";        // ESC ( B

constexpr bool is_double_byte(std::uint32_t set)
{
    return set == set_kanji || set == set_supplement;
}

struct jis_steps {
    static constexpr text_code encoding = code_jis;
    // Five bytes per input byte at most: ESC $ B before a kana byte widened to a pair.
    static constexpr std::size_t max_growth = 5;

    std::uint32_t last_set = set_ascii;

    template <typename Out>
    void emit(const code_char& c, Out& out)
    {
        switch_set(c.set, out);
        out.put_code(c.code);
    }

    // The escape before a character of another set than the last one.
    template <typename Out>
    void switch_set(std::uint32_t set, Out& out)
    {
        if (set != last_set) {
            if (set == set_kanji)
                out.put_string(kanji_in);
            else if (set == set_supplement)
                out.put_string(supplement_in);
            else if (is_double_byte(last_set))
                out.put_string(ascii_in);  // single bytes share the ASCII designation
            last_set = set;
        }
    }

    // A line closed in set_byte also gets ESC ( B, though no switch to it wrote one.
    template <typename Out>
    void end_line(Out& out)
    {
        if (last_set != set_ascii)
            out.put_string(ascii_in);
    }
};

static_assert(output_room(code_jis, 0) == jis_steps::max_growth);

}  // namespace

std::string write_jis(std::string_view line, reader_fn reader)
{
    std::string result;
    append_jis(result, line, reader);
    return result;
}

void append_jis(std::string& result, std::string_view line, reader_fn reader)
{
    reencode_into(result, line, reader, jis_steps{});
}

std::uint8_t* write_jis_at(std::uint8_t* out, std::string_view line, text_code line_code)
{
    return reencode_code_at(out, line, line_code, jis_steps{});
}

std::string plain_write_jis(std::string_view line, reader_fn reader)
{
    return reencode_line(line, reader, jis_steps{});
}

}  // namespace tavrik
