// What the runs write where characters keep their length: a block converted between Shift
// JIS and EUC-JP, or to JIS before its escapes, and stored less the dropped CRs of CR LFs;
// a half-width katakana widened; the rest of a line by the line loop's steps.

namespace line_runs {

// The block v converted where its characters keep their length: from Shift JIS or EUC-JP
// to the other or to JIS (less its escapes), or as it is.
template <text_code from, text_code to>
[[gnu::always_inline]] inline V::reg same_length_block(std::uint8_t last, V::reg v, V::reg next,
                                                       const block_marks<V>& marks)
{
    if constexpr (to == code_jis)  // pairs as 7-bit JIS; ASCII stays as it is
        return V::and_(from == code_sjis ? sjis_to_euc<V>(v, next, marks) : v, V::splat(0x7F));
    else if constexpr (from == code_sjis && to == code_euc)
        return sjis_to_euc<V>(v, next, marks);
    else if constexpr (from == code_euc && to == code_sjis)
        return euc_to_sjis<V>(v, V::one_back(v, last), marks);
    else
        return v;
}

// Stores the converted block at o, less its bytes of `dropped`, which the bytes after them
// move back over. scratch holds two blocks, aligned to one, the second all zeros.
[[gnu::always_inline]] inline void store_block(std::uint8_t* o, V::reg converted, V::mask dropped, std::uint8_t* scratch)
{
    if (dropped == 0) {
        V::store(o, converted);
        return;
    }
    V::store_aligned(scratch, converted);
    const V::mask kept = ~dropped & V::all;
    for (V::mask starts = kept & ~(kept << 1); starts != 0; starts &= starts - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(starts));
        V::store(o + i - std::popcount(dropped & bits_below(i)), V::load(scratch + i));
    }
}

// The pair table of a Shift JIS step to `to` (EUC-JP, Shift JIS or UTF-8), which widens a
// half-width katakana and folds its sound mark: table, for UTF-8, is the run's own.
template <text_code to>
[[gnu::always_inline]] inline const std::uint32_t* kana_steps(const std::uint32_t* table)
{
    if constexpr (to == code_utf8)
        return table;
    else if constexpr (to == code_euc)
        return pair_table<sjis_reading, euc_steps>();
    else
        return pair_table<sjis_reading, sjis_steps>();
}

// Writes the half-width katakana of Shift JIS at p, with its sound mark where it takes it,
// widened, in `to`, at out, by its step in `steps`, as kana_steps gives them; returns the
// bytes it spans, and grows shift by what its output is longer.
template <text_code to>
inline std::size_t put_widened_kana(const std::uint8_t* p, std::uint8_t* out, const std::uint32_t* steps,
                                    std::ptrdiff_t& shift)
{
    const std::uint32_t entry = steps[pair_at(p)];
    if constexpr (to == code_utf8) {
        std::memcpy(out, &entry, 4);
    } else {  // two bytes, as the output may have no room past them
        out[0] = static_cast<std::uint8_t>(entry);
        out[1] = static_cast<std::uint8_t>(entry >> 8);
    }
    shift += static_cast<std::ptrdiff_t>(step_length(entry)) - static_cast<std::ptrdiff_t>(step_consumed(entry));
    return step_consumed(entry);
}

// Writes the rest of a line read in `from` by the line loop's steps for `to`, at out;
// returns the end.
template <text_code from, text_code to>
inline std::uint8_t* write_rest_of_line(std::uint8_t* out, std::string_view rest)
{
    if constexpr (to == code_utf8)
        return write_line_as(out, rest, from, utf8_steps{});
    else if constexpr (to == code_euc)
        return write_line_as(out, rest, from, euc_steps{});
    else
        return write_line_as(out, rest, from, sjis_steps{});
}

}  // namespace line_runs
