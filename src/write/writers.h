// The three output encoders and the one loop they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "read/code_char.h"

namespace tavrik {

// Converts one line with the given reader; the result holds no line end.
using writer_fn = std::string (*)(std::string_view line, reader_fn reader);

std::string write_jis(std::string_view line, reader_fn reader);
std::string write_euc(std::string_view line, reader_fn reader);
std::string write_sjis(std::string_view line, reader_fn reader);

// The same conversions appended to result, so that a caller can reuse one string.
void append_jis(std::string& result, std::string_view line, reader_fn reader);
void append_euc(std::string& result, std::string_view line, reader_fn reader);
void append_sjis(std::string& result, std::string_view line, reader_fn reader);

// The most bytes written per byte of input, end of line included, by each output code:
// ESC $ B before a kana byte widened to a pair for JIS, the widened pair for the others.
constexpr std::size_t max_growth(text_code output_code)
{
    return output_code == code_jis ? 5 : 2;
}

// The Shift JIS pair of a JIS X 0208 code of rows 0x21..0x98 and cells 0x21..0x7E, the lead
// in bits 8..15: the inverse of sjis_pair_to_jis.
constexpr std::uint32_t jis_to_sjis_pair(std::uint32_t code)
{
    const std::uint32_t row = code >> 8;
    const std::uint32_t cell = code & 0xFF;
    const std::uint32_t lead = ((row - 1) >> 1) + (row < 0x5F ? 0x71 : 0xB1);
    // Odd rows take trails 0x40..0x9E (0x7F is no trail byte), even rows 0x9F..0xFC.
    const std::uint32_t trail = (row & 1) != 0 ? cell + (cell < 0x60 ? 0x1F : 0x20) : cell + 0x7E;
    return lead << 8 | trail;
}

// The room that the conversion of a line of size bytes needs, end of line included.
constexpr std::size_t output_room(text_code output_code, std::size_t size)
{
    return max_growth(output_code) * (size + 1);
}

// The same conversions for a line of the given detected code (code_jis, code_euc, anything
// else read as Shift JIS), written at out, which has output_room bytes; bytes after the
// output may be overwritten within that room. Each returns the end of what it wrote.
std::uint8_t* write_jis_at(std::uint8_t* out, std::string_view line, text_code line_code);
std::uint8_t* write_euc_at(std::uint8_t* out, std::string_view line, text_code line_code);
std::uint8_t* write_sjis_at(std::uint8_t* out, std::string_view line, text_code line_code);

// The same conversions through the reader pointer, one character at a time, without the
// fast path: the reference that the fast path must match byte for byte.
std::string plain_write_jis(std::string_view line, reader_fn reader);
std::string plain_write_euc(std::string_view line, reader_fn reader);
std::string plain_write_sjis(std::string_view line, reader_fn reader);

}  // namespace tavrik
