// Pair tables: one step of a reader, with normalisation and emission, in one lookup by the
// next two bytes. Where a step depends on nothing else, the bytes it writes and the bytes it
// consumes are a function of the pair; each entry is what the reader's own step,
// normalize_char and the writer's emit step give for that pair, so a table is exact by
// construction and restates no rule.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/byte_words.h"
#include "normalize/normalize.h"
#include "read/broken_bytes.h"
#include "write/direct_output.h"
#include "write/replacement.h"
#include "write/writer_steps.h"

namespace tavrik {

// Each entry holds the bytes written (at most three, the first in bits 0..7), their count
// (bits 24..25), the bytes consumed (bits 26..27) and the set of the character written
// (bits 28..30), which the JIS writer needs for its escapes. 0 marks a step that the table
// does not cover: it consumes at least one byte.
inline constexpr std::uint32_t uncovered_step = 0;
inline constexpr unsigned length_shift = 24;
inline constexpr unsigned consumed_shift = 26;
inline constexpr unsigned set_shift = 28;

constexpr std::uint32_t step_length(std::uint32_t entry) { return entry >> length_shift & 3; }
constexpr std::size_t step_consumed(std::uint32_t entry) { return entry >> consumed_shift & 3; }
constexpr std::uint32_t step_set(std::uint32_t entry) { return entry >> set_shift & 7; }

// The bytes a pair of input bytes mostly writes: three for the UTF-8 of a kanji, else two.
template <typename Writer>
constexpr std::uint32_t pair_output = Writer::encoding == code_utf8 ? 3 : 2;

// The bytes the writer's emit step gives for the character, at written, and their count. A
// writer with a shift state emits the character twice, and the second time gives its bytes
// without a switch of set.
template <typename Writer>
std::size_t emitted_bytes(const code_char& character, std::uint8_t (&written)[16])
{
    Writer writer{};
    if constexpr (has_shift_state<Writer>) {
        direct_output switch_first{written};
        writer.emit(character, switch_first);
    }
    direct_output out{written};
    writer.emit(character, out);
    return static_cast<std::size_t>(out.at - written);
}

// The bytes the step that left record after `consumed` bytes writes, at written, and their
// count; set, the set of what it writes. With replace, broken bytes write replacements.
template <typename Writer, bool replace>
std::size_t step_bytes(const code_char& record, std::size_t consumed, std::uint8_t (&written)[16], std::uint32_t& set)
{
    set = 7;  // none: nothing is written
    if (replace && broken_bytes_of(record, consumed) != 0) {
        Writer writer{};
        direct_output out{written};
        put_replacements(writer, out, broken_bytes_of(record, consumed));
        set = set_ascii;
        return static_cast<std::size_t>(out.at - written);
    }
    if (record.code == 0)
        return 0;
    code_char character = record;
    normalize_char(character);
    set = character.set;
    return emitted_bytes<Writer>(character, written);
}

template <typename Reading, typename Writer, bool replace>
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
        std::uint32_t set = 7;
        const std::size_t length = step_bytes<Writer, replace>(record, consumed, written, set);
        if (consumed <= 2 && length <= pair_output<Writer>)
            table[pair] = written[0] | std::uint32_t{written[1]} << 8 | std::uint32_t{written[2]} << 16 |
                          length << length_shift | consumed << consumed_shift | set << set_shift;
    }
    return table;
}

// Built at the first line that needs it; 256 KB each. The one that replaces broken bytes
// serves only with --replace.
template <typename Reading, typename Writer, bool replace>
const std::uint32_t* pair_table_of()
{
    static const std::unique_ptr<std::uint32_t[]> table = build_pair_table<Reading, Writer, replace>();
    return table.get();
}

// The table for --replace as it stands. Once built, it is found by one load: a file that
// changes code at every line asks for one at nearly every line. Threads that build it at
// once find the same table.
template <typename Reading, typename Writer>
[[gnu::always_inline]] inline const std::uint32_t* pair_table()
{
    static std::atomic<const std::uint32_t*> built[2] = {};
    std::atomic<const std::uint32_t*>& known = built[replace_broken_bytes ? 1 : 0];
    const std::uint32_t* table = known.load(std::memory_order_acquire);
    if (table == nullptr) [[unlikely]] {
        table = replace_broken_bytes ? pair_table_of<Reading, Writer, true>() : pair_table_of<Reading, Writer, false>();
        known.store(table, std::memory_order_release);
    }
    return table;
}

// The bits of a pair table entry that tell a pair step writing pair_output bytes, and for a
// writer with a shift state the set they are in.
template <typename Writer>
constexpr std::uint32_t same_set_pair_bits =
    3u << consumed_shift | 3u << length_shift | (has_shift_state<Writer> ? 7u << set_shift : 0);

// Those bits for a pair step that writes pair_output bytes and needs no switch of set.
template <typename Writer>
std::uint32_t same_set_pair(const Writer& writer)
{
    constexpr std::uint32_t pair_in_pair_out = 2u << consumed_shift | pair_output<Writer> << length_shift;
    if constexpr (has_shift_state<Writer>)
        return pair_in_pair_out | writer.last_set << set_shift;
    else
        return pair_in_pair_out;
}

// The index of the pair table entry for the two bytes at p.
inline std::uint16_t pair_at(const std::uint8_t* p)
{
    std::uint16_t pair;
    std::memcpy(&pair, p, 2);
    return pair;
}

// The bytes of a pair table entry stored at out, whether or not all count: two for writers
// whose steps write two at most, four (the fourth overwritten later) for UTF-8.
template <typename Writer>
inline void put_step(direct_output& out, std::uint32_t entry, std::uint32_t length)
{
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (pair_output<Writer> == 2) {
            const auto two = static_cast<std::uint16_t>(entry);  // the first in the low byte
            std::memcpy(out.at, &two, 2);
        } else {
            std::memcpy(out.at, &entry, 4);
        }
    } else {
        for (unsigned i = 0; i < pair_output<Writer>; ++i)
            out.at[i] = static_cast<std::uint8_t>(entry >> (8 * i));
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
