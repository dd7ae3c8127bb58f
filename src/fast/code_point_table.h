// Code point tables: the reading of a UTF-8 character of the BMP, with normalisation and
// emission, in one lookup by where its code point is in jis_blocks. Each entry is what the
// UTF-8 reader's code for it, normalize_char and the writer's emit step give, in the
// layout of the pair tables, so a table is exact by construction and restates no rule.
#pragma once

#include <memory>

#include "fast/pair_table.h"
#include "unicode/utf8_tables.h"

namespace tavrik {

// The entry of U+3099 and U+309A, which stand for no step of their own: a combining sound
// mark may fold into the kana before it, which the reader reads with it.
inline constexpr std::uint32_t combining_mark_step = uncovered_step;

// As the UTF-8 reader: a code point that no JIS code has reads as '?'. No other entry is
// combining_mark_step, as every other consumes three bytes.
template <typename Writer>
std::unique_ptr<std::uint32_t[]> build_code_point_table()
{
    auto table = std::make_unique<std::uint32_t[]>(jis_block_entries);
    for (std::size_t i = 0; i < jis_block_entries; ++i) {
        code_char character = jis_of_block_entry(jis_blocks[i]);
        if (character.code == 0)
            character = {set_ascii, '?'};
        normalize_char(character);
        std::uint8_t written[16] = {};
        const auto length = static_cast<std::uint32_t>(emitted_bytes<Writer>(character, written));
        table[i] = written[0] | std::uint32_t{written[1]} << 8 | std::uint32_t{written[2]} << 16 |
                   length << length_shift | 3u << consumed_shift | character.set << set_shift;
    }
    for (const std::uint32_t mark : {0x3099u, 0x309Au})
        table[jis_block_index(mark)] = combining_mark_step;
    return table;
}

// Built at the first UTF-8 line that needs it; about 100 KB each.
template <typename Writer>
const std::uint32_t* code_point_table()
{
    static const std::unique_ptr<std::uint32_t[]> table = build_code_point_table<Writer>();
    return table.get();
}

}  // namespace tavrik
