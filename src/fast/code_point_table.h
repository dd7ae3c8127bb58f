// Code point tables: the reading of a UTF-8 character of the BMP, with normalisation and
// emission, in one lookup by its code point. Each entry is what the UTF-8 reader's code for
// it, normalize_char and the writer's emit step give, in the layout of the pair tables, so
// a table is exact by construction and restates no rule.
#pragma once

#include <memory>

#include "fast/pair_table.h"
#include "read/utf8.h"
#include "unicode/utf8_tables.h"

namespace tavrik {

// The entry of a character that the reader takes with what is next to it, which stands for
// no step of its own: a combining sound mark (U+3099, U+309A) may fold into the kana
// before it, and a half-width katakana (U+FF61..U+FF9F) takes the sound mark after it.
inline constexpr std::uint32_t reader_step = uncovered_step;
inline constexpr std::uint32_t combining_mark_step = reader_step;

inline constexpr std::size_t code_point_entries = 0x10000;

// As the UTF-8 reader: a code point that no JIS code has reads as '?'. No other entry is
// reader_step, as every other consumes three bytes. Each entry of jis_blocks is emitted
// once, then spread to the code points that share it.
template <typename Writer>
std::unique_ptr<std::uint32_t[]> build_code_point_table()
{
    const auto by_block = std::make_unique<std::uint32_t[]>(jis_block_entries);
    for (std::size_t i = 0; i < jis_block_entries; ++i) {
        code_char character = jis_of_block_entry(jis_blocks[i]);
        if (character.code == 0)
            character = {set_ascii, '?'};
        normalize_char(character);
        std::uint8_t written[16] = {};
        const auto length = static_cast<std::uint32_t>(emitted_bytes<Writer>(character, written));
        by_block[i] = written[0] | std::uint32_t{written[1]} << 8 | std::uint32_t{written[2]} << 16 |
                      length << length_shift | 3u << consumed_shift | character.set << set_shift;
    }
    auto table = std::make_unique<std::uint32_t[]>(code_point_entries);
    for (std::uint32_t cp = 0; cp < code_point_entries; ++cp)
        table[cp] = by_block[jis_block_index(cp)];
    for (const std::uint32_t mark : {0x3099u, 0x309Au})
        table[mark] = reader_step;
    for (std::uint32_t kana = first_half_width_kana; kana <= last_half_width_kana; ++kana)
        table[kana] = reader_step;
    return table;
}

// Built at the first UTF-8 line that needs it; 256 KB each.
template <typename Writer>
const std::uint32_t* code_point_table()
{
    static const std::unique_ptr<std::uint32_t[]> table = build_code_point_table<Writer>();
    return table.get();
}

}  // namespace tavrik
