// Pair tables: one step of a reader, with normalisation and emission, in one lookup by the
// next two bytes. Where a step depends on nothing else, the bytes it writes and the bytes it
// consumes are a function of the pair; each entry is what the reader's own step,
// normalize_char and the writer's emit step give for that pair, so a table is exact by
// construction and restates no rule.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/byte_words.h"
#include "normalize/normalize.h"
#include "write/direct_output.h"
#include "write/writer_steps.h"

namespace tavrik {

// Each entry holds the bytes written (at most two, the first in bits 0..7), their count
// (bits 16..17), the bytes consumed (bits 18..19) and the set of the character written
// (bits 20..22), which the JIS writer needs for its escapes. 0 marks a step that the table
// does not cover: it consumes at least one byte.
inline constexpr std::uint32_t uncovered_step = 0;

constexpr std::uint32_t step_length(std::uint32_t entry) { return entry >> 16 & 3; }
constexpr std::size_t step_consumed(std::uint32_t entry) { return entry >> 18 & 3; }
constexpr std::uint32_t step_set(std::uint32_t entry) { return entry >> 20 & 7; }

// The writer emits the character twice, and the second time gives its bytes without a
// switch of set.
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
        if (!Reading::pair_table_covers(bytes[0]))
            continue;
        code_char record = Reading::pair_state;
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

// Built at the first line that needs it; 256 KB each.
template <typename Reading, typename Writer>
const std::uint32_t* pair_table()
{
    static const std::unique_ptr<std::uint32_t[]> table = build_pair_table<Reading, Writer>();
    return table.get();
}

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

// The two bytes of a pair table entry stored at out, whether or not both count.
inline void put_step(direct_output& out, std::uint32_t entry, std::uint32_t length)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto two = static_cast<std::uint16_t>(entry);  // the first in the low byte
        std::memcpy(out.at, &two, 2);
    } else {
        out.at[0] = static_cast<std::uint8_t>(entry);
        out.at[1] = static_cast<std::uint8_t>(entry >> 8);
    }
    out.at += length;
}

// Copies the leading bytes of p[0..n) in 0x20..0x7E to out and returns their count. Words
// of eight go out whole: the bytes written after the run lie within the room that the rest
// of p[0..n) has, and later output overwrites them.
inline std::size_t put_printable_run(direct_output& out, const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        std::memcpy(out.at + i, &w, 8);
        const std::uint64_t outside = outside_ascii<false>(w);
        if (outside != 0) {
            const std::size_t run = i + first_marked_byte(outside);
            out.at += run;
            return run;
        }
    }
    for (; i < n && in_range(p[i], 0x20, 0x7E); ++i)
        out.at[i] = p[i];
    out.at += i;
    return i;
}

}  // namespace tavrik
