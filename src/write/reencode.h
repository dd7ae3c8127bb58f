// The re-encoding loop: read, normalise a copy, emit; the writers supply the emit steps.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "normalize/normalize.h"
#include "read/ascii_run.h"
#include "read/code_char.h"
#include "read/decode_euc.h"
#include "read/decode_jis.h"
#include "read/decode_sjis.h"
#include "write/kanji_buffer.h"
#include "write/pair_blocks.h"
#include "write/wide_blocks.h"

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

    // The two bytes of a pair table entry, stored whether or not both count.
    void put_step(std::uint32_t entry, std::uint32_t length)
    {
        if constexpr (std::endian::native == std::endian::little) {
            const auto two = static_cast<std::uint16_t>(entry);  // the first in the low byte
            std::memcpy(at, &two, 2);
        } else {
            at[0] = static_cast<std::uint8_t>(entry);
            at[1] = static_cast<std::uint8_t>(entry >> 8);
        }
        at += length;
    }

    // Copies the leading bytes of p[0..n) in 0x20..0x7E and returns their count. Words of
    // eight go out whole: the bytes written after the run lie within the room that the
    // rest of p[0..n) has, and later output overwrites them.
    std::size_t put_printable_run(const std::uint8_t* p, std::size_t n)
    {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            std::memcpy(at + i, &w, 8);
            const std::uint64_t outside = outside_ascii<false>(w);
            if (outside != 0) {
                const std::size_t run = i + first_marked_byte(outside);
                at += run;
                return run;
            }
        }
        for (; i < n && in_range(p[i], 0x20, 0x7E); ++i)
            at[i] = p[i];
        at += i;
        return i;
    }
};


// A pair table does one step of a reader, with normalisation and emission, in one lookup by
// the next two bytes: where a step depends on nothing else, the bytes it writes and the
// bytes it consumes are a function of the pair. Each entry holds the bytes written (at most
// two, the first in bits 0..7), their count (bits 16..17), the bytes consumed (bits 18..19)
// and the set of the character written (bits 20..22), which the JIS writer needs for its
// escapes. 0 marks a step that the table does not cover: it consumes at least one byte.
inline constexpr std::uint32_t uncovered_step = 0;

constexpr std::uint32_t step_length(std::uint32_t entry) { return entry >> 16 & 3; }
constexpr std::size_t step_consumed(std::uint32_t entry) { return entry >> 18 & 3; }
constexpr std::uint32_t step_set(std::uint32_t entry) { return entry >> 20 & 7; }

// Each entry is what the reader's own step, normalize_char and the writer's emission step
// give for that pair, so the table is exact by construction. The writer emits the character
// twice, and the second time gives its bytes without a switch of set.
template <typename Reading, typename Writer>
std::unique_ptr<std::uint32_t[]> build_pair_table()
{
    auto table = std::make_unique<std::uint32_t[]>(0x10000);
    for (std::uint32_t pair = 0; pair < 0x10000; ++pair) {
        // Indexed by the two bytes as one 16-bit load reads them.
        std::uint8_t bytes[8] = {};
        const auto index = static_cast<std::uint16_t>(pair);
        std::memcpy(bytes, &index, 2);
        table[pair] = uncovered_step;
        if (!Reading::table_covers(bytes[0]))
            continue;
        code_char record = Reading::table_state;
        const std::size_t consumed = Reading::decode(bytes, record);
        std::uint8_t written[16] = {};
        std::size_t length = 0;
        std::uint32_t set = 7;  // none: nothing is written
        if (record.code != 0) {
            code_char character = record;
            normalize_char(character);
            Writer writer{};
            direct_output switch_first{written};
            writer.emit(character, switch_first);
            direct_output out{written};
            writer.emit(character, out);
            length = static_cast<std::size_t>(out.at - written);
            set = character.set;
        }
        if (consumed <= 2 && length <= 2)
            table[pair] = written[0] | std::uint32_t{written[1]} << 8 | length << 16 | consumed << 18 | set << 20;
    }
    return table;
}

// A writer with a shift state keeps the set of the last character it wrote in last_set.
template <typename Writer>
constexpr bool has_shift_state = requires(Writer w) { w.last_set; };

// The bits of a pair table entry that tell a pair step writing two bytes, and for a writer
// with a shift state the set they are in.
template <typename Writer>
constexpr std::uint32_t same_set_pair_bits = 3u << 18 | 3u << 16 | (has_shift_state<Writer> ? 7u << 20 : 0);

// Those bits for a pair step that writes two bytes and needs no switch of set.
template <typename Writer>
std::uint32_t same_set_pair(const Writer& writer)
{
    constexpr std::uint32_t two_in_two_out = 2u << 18 | 2u << 16;
    if constexpr (has_shift_state<Writer>)
        return two_in_two_out | writer.last_set << 20;
    else
        return two_in_two_out;
}

// The index of the pair table entry for the two bytes at p.
inline std::uint16_t pair_at(const std::uint8_t* p)
{
    std::uint16_t pair;
    std::memcpy(&pair, p, 2);
    return pair;
}

// Built at the first line that needs it; 256 KB each.
template <typename Reading, typename Writer>
const std::uint32_t* pair_table()
{
    static const std::unique_ptr<std::uint32_t[]> table = build_pair_table<Reading, Writer>();
    return table.get();
}

// The fast path: the same steps as reencode_line with the reader known at compile time, so
// reader, normalisation and emission fold into one loop body. It writes at out, which
// must have room for Writer::max_growth * (size + 1) bytes, and returns the end: the bound
// covers the bytes written per byte of input, end of line included.
// Runs of printable ASCII that read as themselves are copied whole: with every writer, a
// character of the same set as the one before it goes out as its own byte. Runs of other
// steps go through the pair table where it covers them. Either kind of run has a loop of
// its own, whose branches keep going the same way within a run. Kept out of line: inlined
// into the line loop, three of them crowd its registers.
// With wide, runs of blocks start with 32-byte ones; the caller has asked has_wide_blocks.
template <typename Reading, typename Writer, bool wide = false>
[[gnu::noinline]] std::uint8_t* reencode_at(std::uint8_t* at_out, std::string_view line, Writer writer)
{
    // Long lines, where 32-byte blocks pay for the call that reaches them, are converted by
    // the version that has them; the version for the others stays as lean as it can.
    constexpr std::size_t wide_line = 64;
    if constexpr (!wide && has_pair_blocks(Reading::encoding, Writer::encoding)) {
        if (line.size() >= wide_line && has_wide_blocks())
            return reencode_at<Reading, Writer, true>(at_out, line, writer);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    const std::uint32_t* const table = pair_table<Reading, Writer>();
    direct_output out{at_out};
    code_char record{set_ascii, 0};

    // One run or one step from at. Runs and pair table steps read nothing at or after end,
    // so they may go on into the last look_ahead bytes of the line, where a decoded step
    // may not start.
    const auto step = [&](const std::uint8_t* at, const std::uint8_t* end) -> const std::uint8_t* {
        if constexpr (has_pair_blocks(Reading::encoding, Writer::encoding)) {
            // Blocks of characters that keep their length. The character they stop at goes
            // on below, unless a decoded step could not start there.
            if (Reading::table_applies(record) && end - at >= 17) {
                if (wide && end - at >= 33)
                    convert_wide_blocks<Reading::encoding, Writer::encoding>(at, out.at, end);
                else
                    convert_blocks<Reading::encoding, Writer::encoding>(at, out.at, end);
                if (end - at <= static_cast<std::ptrdiff_t>(Reading::look_ahead))
                    return at;
            }
        }
        const std::uint32_t plain = Reading::plain_set(record);
        const auto starts_plain_run = [&](std::uint8_t b) {
            return in_range(b, 0x20, 0x7E) && plain != no_plain_set;
        };
        if (starts_plain_run(at[0])) {
            writer.switch_set(plain, out);  // the first may switch the set
            const std::size_t run = out.put_printable_run(at, static_cast<std::size_t>(end - at));
            record = {plain, at[run - 1]};
            return at + run;
        }
        if (Reading::table_applies(record)) {
            const auto put = [&](std::uint32_t entry) {
                if (step_length(entry) != 0)
                    writer.switch_set(step_set(entry), out);
                out.put_step(entry, step_length(entry));
            };
            const std::uint8_t* const from = at;
            const std::uint8_t* const limit = end - 1;
            while (at < limit) {
                std::uint32_t entry = table[pair_at(at)];
                // Runs of pairs get a loop of their own, which steps by a constant: the
                // next lookup then starts before this one has arrived. Within it, pairs
                // that write two bytes in the set already current need no more checks.
                while (step_consumed(entry) == 2) {
                    put(entry);
                    at += 2;
                    const std::uint32_t same = same_set_pair(writer);
                    for (;;) {
                        if (at >= limit)
                            return at;
                        entry = table[pair_at(at)];
                        if ((entry & same_set_pair_bits<Writer>) != same)
                            break;
                        out.put_step(entry, 2);
                        at += 2;
                    }
                }
                if (entry == uncovered_step || starts_plain_run(at[0]))
                    break;
                put(entry);
                at += 1;
            }
            if (at != from)
                return at;
        }
        const std::size_t used = Reading::decode(at, record);
        if (record.code != 0) {  // escape, shift code or 0x00: nothing to write
            code_char character = record;  // the reader's record keeps its shift state
            normalize_char(character);
            writer.emit(character, out);
        }
        return at + used;
    };

    // Steps look ahead and must see 0 past the end: those that start in the last
    // look_ahead bytes read from a zero-padded copy.
    constexpr std::size_t look_ahead = Reading::look_ahead;
    const std::size_t body_end = length > look_ahead ? length - look_ahead : 0;
    const std::uint8_t* at = bytes;
    while (at < bytes + body_end)
        at = step(at, bytes + length);
    if (at < bytes + length) {
        std::uint8_t tail[2 * look_ahead + 2] = {};
        // At most look_ahead bytes, as the steps above stop only past body_end; said again
        // for the compiler, which cannot see it through the blocks.
        const std::size_t tail_length = std::min(static_cast<std::size_t>(bytes + length - at), look_ahead);
        for (std::size_t i = 0; i < tail_length; ++i)
            tail[i] = at[i];
        const std::uint8_t* tail_at = tail;
        while (tail_at < tail + tail_length)
            tail_at = step(tail_at, tail + tail_length + 1);  // a pair step may read a 0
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
    case code_jis: return reencode_at<jis_reading>(out, line, writer);
    case code_euc: return reencode_at<euc_reading>(out, line, writer);
    default: return reencode_at<sjis_reading>(out, line, writer);
    }
}

// The fast path appended to result.
template <typename Reading, typename Writer>
void reencode_append(std::string& result, std::string_view line, Writer writer)
{
    const std::size_t start = result.size();
    result.resize(start + Writer::max_growth * (line.size() + 1));
    auto* base = reinterpret_cast<std::uint8_t*>(result.data());
    const std::uint8_t* end = reencode_at<Reading>(base + start, line, writer);
    result.resize(static_cast<std::size_t>(end - base));
}

// Appends the converted line to result: the fast path for the three readers, the plain
// path for any other.
template <typename Writer>
void reencode_into(std::string& result, std::string_view line, reader_fn reader, Writer writer)
{
    if (reader == read_sjis)
        reencode_append<sjis_reading>(result, line, writer);
    else if (reader == read_euc)
        reencode_append<euc_reading>(result, line, writer);
    else if (reader == read_jis)
        reencode_append<jis_reading>(result, line, writer);
    else
        result += reencode_line(line, reader, writer);
}

}  // namespace tavrik
