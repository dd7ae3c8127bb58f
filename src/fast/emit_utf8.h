// What the runs write in UTF-8: the pairs of a block by their pair table entries, three
// bytes each where the vector type gathers them (every byte of the block in its place at
// once), else each by its own count.

namespace line_runs {

// The UTF-8 of count pairs at src, up to 16, as put_utf8_pairs writes them where each is three
// bytes. all_three becomes false where one writes fewer. Reads 32 bytes at src and writes
// 52 at out.
// Only where the vector type gathers (W::gathers).
template <typename W = V>
[[gnu::always_inline]] inline std::uint8_t* put_three_byte_pairs(const std::uint8_t* src, unsigned count,
                                                                const std::uint32_t* table, std::uint8_t* out,
                                                                bool& all_three)
{
    // Each counted entry has both bits of its count set.
    all_three &= W::put_low_three_bytes(src, count, table, three_bytes, out);
    return out + 3 * count;
}

// The UTF-8 of the bytes before end of the block at src, as put_utf8_span writes them where
// each pair is three bytes; firsts are the first bytes of its pairs there. all_three becomes
// false where one writes fewer. Writes 64 bytes at out.
// Only where the vector type gathers (W::gathers).
template <typename W = V>
[[gnu::always_inline]] inline std::uint8_t* put_singles_and_pairs(const std::uint8_t* src, unsigned end,
                                                                 std::uint64_t pair_bytes, V::mask firsts,
                                                                 V::mask dropped, const std::uint32_t* table,
                                                                 std::uint8_t* out, bool& all_three)
{
    // Every byte at once, each single and each pair in its place: in Japanese text
    // stretches of each are short, and a step per stretch cost a branch that mispredicts.
    // The bytes before the block's start are the second of a pair.
    const auto singles = static_cast<V::mask>(~(pair_bytes | dropped) & bits_below(end));
    return W::put_singles_and_pairs(src, singles, firsts, table, three_bytes, out, all_three);
}

// The UTF-8 output of a block: where it ends, and whether every pair in it wrote three
// bytes; where one did not, also where the output of its last line end ends.
struct utf8_block_output {
    std::uint8_t* end;
    bool all_three;
    std::uint8_t* after_line_end;
};

// Writes the UTF-8 of the bytes start..end of the block at src, as put_utf8_span does, at o;
// firsts are the first bytes of its pairs there, line_ends the block's line ends before its
// stop. Where the vector type gathers, the pairs are first written as three bytes each.
template <bool crlf>
[[gnu::always_inline]] inline utf8_block_output put_utf8_block(const std::uint8_t* src, unsigned start, unsigned end,
                                                              std::uint64_t pair_bytes, V::mask firsts, V::mask dropped,
                                                              V::mask line_ends, const std::uint32_t* table,
                                                              std::uint8_t* o)
{
    utf8_block_output put{o, V::gathers, o};
    if constexpr (V::gathers) {
        // A block without pairs or dropped bytes goes out as it came in: such blocks come in
        // stretches (lines of ASCII), so the branch mostly predicts.
        if ((firsts | dropped) == 0) {
            V::store(o, V::load(src + start));
            put.end = o + (std::min(end, V::bytes) - start);
        } else {
            put.end = put_singles_and_pairs(src, end, pair_bytes, firsts, dropped, table, o, put.all_three);
        }
    }
    if (!put.all_three) {
        // Again, with each pair's own count, in two: up to the last line end, and on.
        const auto exact_pairs = [table](const std::uint8_t* pairs, unsigned count, std::uint8_t* at_out) {
            return put_utf8_pairs(pairs, count, table, at_out);
        };
        const unsigned mid = std::max(start, static_cast<unsigned>(std::bit_width(line_ends)));
        put.after_line_end = put_utf8_span<V, crlf>(src, start, mid, pair_bytes, dropped, o, exact_pairs);
        put.end = put_utf8_span<V, crlf>(src, mid, end, pair_bytes, dropped, put.after_line_end, exact_pairs);
    }
    return put;
}

}  // namespace line_runs
