// The plain re-encoding loop: read, normalise a copy, emit, one character at a time.
#include "reference/plain_writers.h"

#include <cstring>

#include "copy/utf8_copy.h"
#include "detect/detect_code.h"
#include "normalize/normalize.h"
#include "read/readers.h"
#include "reference/kanji_buffer.h"
#include "write/writer_steps.h"

namespace tavrik {

namespace {

template <typename Writer>
std::string plain_write(std::string_view line, reader_fn reader, Writer writer)
{
    std::string result;
    {
        kanji_buffer out(result);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
        const std::size_t length = line.size();

        // Readers look up to five bytes ahead (a UTF-8 kana and its sound mark) and must
        // see 0 past the end. The last six bytes are read from a zero-padded copy, so the
        // line itself needs no padding.
        constexpr std::size_t look_ahead = 5;
        const std::size_t tail_start = length > look_ahead + 1 ? length - (look_ahead + 1) : 0;
        std::uint8_t tail[2 * (look_ahead + 1)] = {};
        if (length != 0)
            std::memcpy(tail, bytes + tail_start, length - tail_start);

        code_char record{set_ascii, 0};
        std::size_t position = 0;
        while (position < length) {
            const std::uint8_t* at =
                position < tail_start ? bytes + position : tail + (position - tail_start);
            std::size_t used = reader(at, record);
            // No byte past the end joins a character: a JIS kanji byte left alone at the end
            // of the line would take the 0 there as its partner, and it passes on alone.
            if (position + used > length) {
                record = {set_byte, at[0]};
                used = 1;
            }
            position += used;
            if (record.code == 0)
                continue;  // escape, shift code or 0x00: nothing to write
            code_char character = record;  // the reader's record keeps its shift state
            normalize_char(character);
            writer.emit(character, out);
        }
        writer.end_line(out);
        out.flush();
    }
    return result;
}

}  // namespace

std::string plain_write_jis(std::string_view line, reader_fn reader)
{
    return plain_write(line, reader, jis_steps{});
}

std::string plain_write_euc(std::string_view line, reader_fn reader)
{
    return plain_write(line, reader, euc_steps{});
}

std::string plain_write_sjis(std::string_view line, reader_fn reader)
{
    return plain_write(line, reader, sjis_steps{});
}

std::string plain_write_utf8(std::string_view line, reader_fn reader)
{
    return plain_write(line, reader, utf8_steps{});
}

plain_writer_fn plain_writer_for(text_code output_code)
{
    switch (output_code) {
    case code_jis: return plain_write_jis;
    case code_euc: return plain_write_euc;
    case code_utf8: return plain_write_utf8;
    default: return plain_write_sjis;
    }
}

std::string plain_write_line(std::string_view line, text_code line_code, text_code output_code)
{
    if (line_code == code_utf8 && output_code == code_utf8) {
        std::string result;
        {
            kanji_buffer out(result);
            copy_utf8_line(line, out);
        }
        return result;
    }
    return plain_writer_for(output_code)(line, reader_for(line_code));
}

namespace {

std::string plain_convert_as(std::string_view line, text_code detected, text_code output_code,
                             text_code input_assumption)
{
    const text_code line_code = detected == code_undecided ? input_assumption : detected;
    if (line_code == code_ascii || line_code == code_not_text)
        return std::string(line);
    return plain_write_line(line, line_code, output_code);
}

}  // namespace

std::string plain_convert_line(std::string_view line, text_code output_code, text_code input_assumption)
{
    return plain_convert_as(line, detect_code(line), output_code, input_assumption);
}

std::string plain_convert_next_line(line_context& context, std::string_view line, text_code output_code,
                                    text_code input_assumption)
{
    return plain_convert_as(line, context.read(judge_line(line)), output_code, input_assumption);
}

}  // namespace tavrik
