// The plain re-encoding loop: read, normalise a copy, emit, one character at a time.
#include "reference/plain_writers.h"

#include <algorithm>
#include <cstring>

#include "copy/utf8_copy.h"
#include "detect/detect_code.h"
#include "normalize/normalize.h"
#include "read/broken_bytes.h"
#include "read/readers.h"
#include "reference/kanji_buffer.h"
#include "copy/line_steps.h"
#include "write/replacement.h"
#include "write/writer_steps.h"

namespace tavrik {

namespace {

// With faults, counts the broken bytes and the characters the writer has no code for;
// with replace, writes a replacement for each broken byte.
template <typename Writer>
std::string plain_write(std::string_view line, reader_fn reader, Writer writer, bool replace = false,
                        plain_faults* faults = nullptr)
{
    std::string result;
    {
        kanji_buffer out(result);
        for_each_step(line, reader, [&](std::size_t position, std::size_t, const code_char& record, std::size_t broken) {
            if (faults != nullptr)
                faults->broken += broken;
            if (broken != 0 && replace) {
                put_replacements(writer, out, broken);
                return;
            }
            if (record.code == 0)
                return;  // escape, shift code or 0x00: nothing to write
            code_char character = record;  // the reader's record keeps its shift state
            normalize_char(character);
            // A UTF-8 character that no JIS code has is read as '?'.
            const bool read_as_no_code =
                reader == read_utf8 && record.set == set_ascii && static_cast<std::uint8_t>(line[position]) >= 0x80;
            if (faults != nullptr && broken == 0 && (read_as_no_code || !Writer::has_code(character)))
                ++faults->no_code;
            writer.emit(character, out);
        });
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

// The copy of a line that is not text, its broken bytes counted and, with replace,
// replaced: in JIS every byte from 0x80 up, else each that the reader of output_code
// passes on alone.
std::string plain_copy(std::string_view line, text_code output_code, bool replace, plain_faults& faults)
{
    std::string result;
    const std::string replacement = output_code == code_utf8 ? "\xEF\xBF\xBD" : "?";
    const reader_fn reader = reader_for(output_code);
    std::uint8_t padded[8];
    for (std::size_t position = 0; position < line.size();) {
        for (std::size_t i = 0; i < sizeof padded; ++i)
            padded[i] = position + i < line.size() ? static_cast<std::uint8_t>(line[position + i]) : 0;
        code_char record{set_ascii, 0};
        std::size_t used = output_code == code_jis ? 1 : reader(padded, record);
        const bool broken = output_code == code_jis ? padded[0] >= 0x80 : record.set == set_byte && record.code >= 0x80;
        used = std::min(used, line.size() - position);
        if (broken) {
            ++faults.broken;
            result += replace ? replacement : line.substr(position, 1);
        } else {
            result += line.substr(position, used);
        }
        position += used;
    }
    return result;
}

// The UTF-8 line copied as UTF-8, and with replace the bytes its reader passes on alone,
// which only a last character cut short by the line end can be, replaced.
std::string plain_copy_utf8(std::string_view line, bool replace, plain_faults& faults)
{
    plain_faults read;
    plain_write(line, read_utf8, utf8_steps{}, false, &read);
    faults.broken += read.broken;
    std::string result;
    {
        kanji_buffer out(result);
        if (replace)
            copy_utf8_line_around(line, out, [](kanji_buffer& to) { to.put_bytes(reinterpret_cast<const std::uint8_t*>("\xEF\xBF\xBD"), 3); });
        else
            copy_utf8_line(line, out);
    }
    return result;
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

std::string plain_convert_line(std::string_view line, text_code output_code, text_code input_assumption, bool replace,
                               plain_faults& faults)
{
    return plain_convert_detected(line, detect_code(line), output_code, input_assumption, replace, faults);
}

std::string plain_convert_detected(std::string_view line, text_code detected, text_code output_code,
                                   text_code input_assumption, bool replace, plain_faults& faults)
{
    const text_code line_code = detected == code_undecided ? input_assumption : detected;
    if (line_code == code_ascii)
        return std::string(line);
    if (line_code == code_not_text)
        return plain_copy(line, output_code, replace, faults);
    if (line_code == code_utf8 && output_code == code_utf8)
        return plain_copy_utf8(line, replace, faults);
    const reader_fn reader = reader_for(line_code);
    switch (output_code) {
    case code_jis: return plain_write(line, reader, jis_steps{}, replace, &faults);
    case code_euc: return plain_write(line, reader, euc_steps{}, replace, &faults);
    case code_utf8: return plain_write(line, reader, utf8_steps{}, replace, &faults);
    default: return plain_write(line, reader, sjis_steps{}, replace, &faults);
    }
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
