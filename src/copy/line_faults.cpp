// The faults of a line, found by the readers' own steps, as the re-encoding loop takes them.
#include "copy/line_faults.h"

#include <cstring>

#include "normalize/normalize.h"
#include "read/broken_bytes.h"
#include "read/readers.h"
#include "copy/line_steps.h"
#include "write/direct_output.h"
#include "write/replacement.h"
#include "write/writer_steps.h"

namespace tavrik {

namespace {

// The faults of a line written by Writer: a character of a UTF-8 line that no JIS code has
// is read as '?', and one the writer has no code for is written as it writes it.
template <typename Reading, typename Writer>
line_faults faults_written(std::string_view line)
{
    constexpr text_code line_code = Reading::encoding;
    line_faults faults;
    for_each_step(line, Reading::decode,
                  [&](std::size_t position, std::size_t, const code_char& record, std::size_t broken) {
                      if (broken != 0) {
                          faults.broken += broken;
                          return;
                      }
                      if (record.code == 0)
                          return;
                      if (line_code == code_utf8 && record.set == set_ascii &&
                          static_cast<std::uint8_t>(line[position]) >= 0x80) {
                          ++faults.no_code;
                          return;
                      }
                      code_char character = record;
                      normalize_char(character);
                      faults.no_code += Writer::has_code(character) ? 0 : 1;
                  });
    return faults;
}

// The same for the reader of line_code.
template <typename Writer>
line_faults faults_written(std::string_view line, text_code line_code)
{
    switch (line_code) {
    case code_jis: return faults_written<jis_reading, Writer>(line);
    case code_euc: return faults_written<euc_reading, Writer>(line);
    case code_utf8: return faults_written<utf8_reading, Writer>(line);
    default: return faults_written<sjis_reading, Writer>(line);
    }
}

// The reader that tells which bytes of a copied line are broken in output_code; null for
// JIS, where every byte from 0x80 up is.
reader_fn copy_reader(text_code output_code)
{
    return output_code == code_jis ? nullptr : reader_for(output_code);
}

// Calls put(position, used, broken) for each step of a copied line in output_code.
template <typename Put>
void for_each_copied_step(std::string_view line, text_code output_code, Put put)
{
    const reader_fn reader = copy_reader(output_code);
    if (reader == nullptr) {
        for (std::size_t i = 0; i < line.size(); ++i)
            put(i, 1, static_cast<std::uint8_t>(line[i]) >= 0x80 ? 1 : 0);
        return;
    }
    for_each_step(line, reader, [&](std::size_t position, std::size_t used, const code_char&, std::size_t broken) {
        put(position, used, broken);
    });
}

}  // namespace

line_faults faults_of_line(std::string_view line, text_code line_code, text_code output_code)
{
    line_faults faults;
    if (line_code == code_ascii)
        return faults;
    if (line_code == code_utf8 && output_code == code_utf8) {
        // Copied, every character kept: its broken bytes are those that begin no character,
        // a last one cut short by the line end among them.
        const auto* const bytes = reinterpret_cast<const std::uint8_t*>(line.data());
        for (std::size_t i = 0; i < line.size();) {
            if (bytes[i] < 0x80) {
                ++i;
                continue;
            }
            std::uint8_t padded[4] = {};  // 0 past the end, as the reader sees it
            std::memcpy(padded, bytes + i, std::min<std::size_t>(line.size() - i, 4));
            const std::size_t sequence = utf8_sequence_length(padded);
            faults.broken += sequence == 0 ? 1 : 0;
            i += sequence == 0 ? 1 : sequence;
        }
        return faults;
    }
    if (line_code == code_not_text) {
        for_each_copied_step(line, output_code,
                             [&](std::size_t, std::size_t, std::size_t broken) { faults.broken += broken; });
        return faults;
    }
    switch (output_code) {
    case code_jis: return faults_written<jis_steps>(line, line_code);
    case code_euc: return faults_written<euc_steps>(line, line_code);
    case code_utf8: return faults_written<utf8_steps>(line, line_code);
    default: return faults_written<sjis_steps>(line, line_code);
    }
}

std::uint8_t* put_copied_line(std::uint8_t* out, std::string_view line, text_code output_code)
{
    direct_output o{out};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    for_each_copied_step(line, output_code, [&](std::size_t position, std::size_t used, std::size_t broken) {
        if (broken == 0) {
            o.put_bytes(bytes + position, used);
        } else if (output_code == code_utf8) {
            utf8_steps writer;
            put_replacements(writer, o, broken);
        } else {
            sjis_steps writer;  // '?' alone, in every code but UTF-8
            put_replacements(writer, o, broken);
        }
    });
    return o.at;
}

}  // namespace tavrik
