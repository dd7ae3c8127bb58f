// The re-encoding loop: read, normalise a copy, emit; the writers supply the emit steps.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "normalize/normalize.h"
#include "read/ascii_run.h"
#include "read/code_char.h"
#include "read/decode_euc.h"
#include "read/decode_jis.h"
#include "read/decode_sjis.h"
#include "write/kanji_buffer.h"

namespace tavrik {

// A writer's two steps: emit(character, buffer) and end_line(buffer), for any buffer with
// put_byte, put_code and put_string.
//
// The plain path: one reader call through the pointer per character, output staged in a
// kanji_buffer. It serves any reader, and it is the reference the fast path is held to.
template <typename Writer>
std::string reencode_line(std::string_view line, reader_fn reader, Writer writer)
{
    std::string result;
    {
        kanji_buffer out(result);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
        const std::size_t length = line.size();

        // Readers look up to three bytes ahead and must see 0 past the end. The last
        // four bytes are read from a zero-padded copy, so the line itself needs no padding.
        constexpr std::size_t look_ahead = 3;
        const std::size_t tail_start = length > look_ahead + 1 ? length - (look_ahead + 1) : 0;
        std::uint8_t tail[2 * (look_ahead + 1)] = {};
        if (length != 0)
            std::memcpy(tail, bytes + tail_start, length - tail_start);

        code_char record{set_ascii, 0};
        std::size_t position = 0;
        while (position < length) {
            const std::uint8_t* at =
                position < tail_start ? bytes + position : tail + (position - tail_start);
            position += reader(at, record);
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

// The put operations of kanji_buffer, straight into memory reserved beforehand.
struct direct_output {
    std::uint8_t* at;

    void put_byte(std::uint8_t b) { *at++ = b; }

    void put_code(std::uint32_t c)
    {
        const std::uint8_t high = static_cast<std::uint8_t>(c >> 8);
        if (high != 0)
            *at++ = high;
        *at++ = static_cast<std::uint8_t>(c);
    }

    void put_string(const char* s)
    {
        for (; *s != '\0'; ++s)
            *at++ = static_cast<std::uint8_t>(*s);
    }

    void put_run(const std::uint8_t* p, std::size_t n)
    {
        std::memcpy(at, p, n);
        at += n;
    }
};

// The fast path: the same steps as reencode_line with the reader known at compile time, so
// reader, normalisation and emission fold into one loop body. It writes at out, which
// must have room for Writer::max_growth * (size + 1) bytes, and returns the end: the bound
// covers the bytes written per byte of input, end of line included.
// Runs of printable ASCII that read as themselves are copied whole: with every writer, a
// character of the same set as the one before it goes out as its own byte.
template <auto decode, auto plain_set, typename Writer>
std::uint8_t* reencode_at(std::uint8_t* at_out, std::string_view line, Writer writer)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    direct_output out{at_out};
    code_char record{set_ascii, 0};

    const auto step = [&](const std::uint8_t* at, std::size_t left) -> std::size_t {
        const std::uint32_t plain = plain_set(record);
        if (at[0] >= 0x20 && at[0] <= 0x7E && plain != no_plain_set) {
            const std::size_t run = ascii_run<false>(at, left);
            record = {plain, at[0]};
            writer.emit(record, out);  // the first may switch the set
            out.put_run(at + 1, run - 1);
            record.code = at[run - 1];
            return run;
        }
        const std::size_t used = decode(at, record);
        if (record.code != 0) {  // escape, shift code or 0x00: nothing to write
            code_char character = record;  // the reader's record keeps its shift state
            normalize_char(character);
            writer.emit(character, out);
        }
        return used;
    };

    // Readers look up to three bytes ahead and must see 0 past the end: the last three
    // bytes are read from a zero-padded copy.
    constexpr std::size_t look_ahead = 3;
    const std::size_t body_end = length > look_ahead ? length - look_ahead : 0;
    std::size_t position = 0;
    while (position < body_end)
        position += step(bytes + position, length - position);
    if (position < length) {
        std::uint8_t tail[2 * look_ahead + 2] = {};
        const std::size_t tail_length = length - position;
        std::memcpy(tail, bytes + position, tail_length);
        std::size_t tail_position = 0;
        while (tail_position < tail_length)
            tail_position += step(tail + tail_position, tail_length - tail_position);
    }
    writer.end_line(out);
    return out.at;
}

// The fast path for the line's code (code_jis, code_euc, anything else Shift JIS).
template <typename Writer>
std::uint8_t* reencode_code_at(std::uint8_t* out, std::string_view line, text_code line_code,
                               Writer writer)
{
    switch (line_code) {
    case code_jis: return reencode_at<decode_jis, jis_plain_set>(out, line, writer);
    case code_euc: return reencode_at<decode_euc, euc_plain_set>(out, line, writer);
    default: return reencode_at<decode_sjis, sjis_plain_set>(out, line, writer);
    }
}

// The fast path appended to result.
template <auto decode, auto plain_set, typename Writer>
void reencode_append(std::string& result, std::string_view line, Writer writer)
{
    const std::size_t start = result.size();
    result.resize(start + Writer::max_growth * (line.size() + 1));
    auto* base = reinterpret_cast<std::uint8_t*>(result.data());
    const std::uint8_t* end = reencode_at<decode, plain_set>(base + start, line, writer);
    result.resize(static_cast<std::size_t>(end - base));
}

// Appends the converted line to result: the fast path for the three readers, the plain
// path for any other.
template <typename Writer>
void reencode_into(std::string& result, std::string_view line, reader_fn reader, Writer writer)
{
    if (reader == read_sjis)
        reencode_append<decode_sjis, sjis_plain_set>(result, line, writer);
    else if (reader == read_euc)
        reencode_append<decode_euc, euc_plain_set>(result, line, writer);
    else if (reader == read_jis)
        reencode_append<decode_jis, jis_plain_set>(result, line, writer);
    else
        result += reencode_line(line, reader, writer);
}

}  // namespace tavrik
