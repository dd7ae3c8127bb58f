// Blocks of JIS lines taken whole, with any number of escapes of the two sets in them: the
// set of each byte from the escapes before it, the kanji bytes converted as pairs, the
// escapes left out by packing the bytes that stay. Only where the vector type packs.
//   the JIS escapes of kanji and ASCII, and that a
//   kanji run takes its bytes in pairs                read/jis.h

namespace line_runs {

// Where the whole blocks stand: a run_position's fields, in registers for the loop, and
// what a step leaves to the next one: the bytes at its start that end an escape of the
// step before, and whether its byte 0 is the second byte of a kanji pair.
struct whole_jis_blocks {
    std::size_t at;
    std::ptrdiff_t shift;
    std::size_t line_start;
    std::ptrdiff_t line_shift;
    std::size_t escaped_line;
    std::uint64_t kanji;
    std::uint64_t escape_end = 0;  // bits of those bytes
    std::uint64_t second = 0;      // 1 or 0
};

// Each byte's set, where the escapes of two blocks switch it: the kind of the last escape at
// or before it, to kanji a bit of to_kanji, or the set they start in before the first (kanji
// where in_kanji). Escapes that keep the set switch nothing, so the kinds are taken in
// order, and the set turns over where a kind differs from the one before; the first set
// comes in last, as the only step that waits for the blocks before.
template <typename W>
[[gnu::always_inline]] inline std::uint64_t kanji_bytes_of(std::uint64_t to_kanji, std::uint64_t starts,
                                                          std::uint64_t in_kanji)
{
    const std::uint64_t kinds = W::pack_bits(to_kanji, starts);
    std::uint64_t turns = W::spread_bits(kinds ^ kinds << 1, starts);
    for (unsigned width = 1; width < 64; width *= 2)  // each bit the parity of the turns up to it
        turns ^= turns << width;
    const std::uint64_t before_first = (starts & (0 - starts)) - 1;  // all where there is none
    return turns | (before_first & (0 - in_kanji));
}

// The bits of a comparison of each of two blocks, the second's above.
template <typename W, typename Compare>
[[gnu::always_inline]] inline std::uint64_t bits_of_two(Compare compare)
{
    return std::uint64_t{W::bits(compare(0))} | std::uint64_t{W::bits(compare(1))} << 32;
}

// Takes two whole blocks a step from b.at on, each step starting at a character or in the
// escape before one as b says, while each byte of a step is printable ASCII, TAB or a line
// end in ASCII, a byte of a kanji pair in a kanji run, or of an escape of the two sets,
// writing them in `to`, Shift JIS or EUC-JP, and moves b past them. It stops before any
// other step, or where fewer than two bytes follow one: it reads them, and the byte before
// it (b.at > 0). Returns where the first byte lies that stopped it (the input's end for
// none), which the blocks that stop at each escape stop at too, or before: until they pass
// it, whole blocks would stop there again.
template <text_code to, typename W>
[[gnu::always_inline]] inline std::size_t take_whole_jis_blocks(const run_io& io, whole_jis_blocks& b)
{
    static_assert(W::bytes == 32 && sizeof(typename W::mask) == 4);
    using reg = typename W::reg;
    while (io.n - b.at >= 2 * W::bytes + 2) {
        const std::uint8_t* const in = io.in + b.at;
        const reg v[2] = {W::load(in), W::load(in + W::bytes)};
        const reg v1[2] = {W::load(in + 1), W::load(in + W::bytes + 1)};
        const reg v2[2] = {W::load(in + 2), W::load(in + W::bytes + 2)};
        // Bytes 0x20..0x7E, TAB, line ends and ESC first: where a run of JIS lines ends, at a
        // line in another code, the step stops there before it takes the steps below.
        const std::uint64_t escapes = bits_of_two<W>([&](int h) { return W::equal(v[h], esc); });
        const std::uint64_t lfs = bits_of_two<W>([&](int h) { return W::equal(v[h], line_feed); });
        const std::uint64_t taken = bits_of_two<W>([&](int h) {
            return W::or_(W::within(v[h], 0x20, 0x7E), W::or_(W::equal(v[h], tab), W::equal(v[h], line_feed)));
        });
        if ((taken | escapes) != ~std::uint64_t{0})
            return b.at + static_cast<std::size_t>(std::countr_zero(~(taken | escapes)));
        const std::uint64_t to_kanji = bits_of_two<W>([&](int h) {
            return W::and_(W::and_(W::equal(v[h], esc), W::equal(v1[h], '$')),
                           W::or_(W::equal(v2[h], 'B'), W::equal(v2[h], '@')));
        });
        const std::uint64_t to_ascii = bits_of_two<W>([&](int h) {
            return W::and_(W::and_(W::equal(v[h], esc), W::equal(v1[h], '(')),
                           W::or_(W::equal(v2[h], 'B'), W::equal(v2[h], 'J')));
        });
        const std::uint64_t starts = to_kanji | to_ascii;
        // No two escapes overlap, so the product sets three bits from each start, without
        // carries; an escape from byte 62 or 63 ends in the next step.
        const std::uint64_t dropped = starts * 7 | b.escape_end;
        const std::uint64_t in_kanji = kanji_bytes_of<W>(to_kanji, starts, b.kanji);
        const std::uint64_t pair_bytes = in_kanji & ~dropped;
        const std::uint64_t seconds = pair_seconds<std::uint64_t>(pair_bytes, b.second);
        // Then TAB, a space and line ends in ASCII only; each pair ends within its run (a
        // lone byte does not), and each ESC starts an escape.
        const std::uint64_t low = bits_of_two<W>([&](int h) { return W::signed_below(v[h], W::splat(0x21)); });
        const std::uint64_t others = (pair_bytes & low) | (escapes & ~starts) | (seconds & ~pair_bytes);
        if (others != 0)
            return b.at + static_cast<std::size_t>(std::countr_zero(others));
        std::uint8_t* o = io.out + b.shift + static_cast<std::ptrdiff_t>(b.at);
        for (int h = 0; h < 2; ++h) {
            const reg pairs = W::bytes_of(pair_bytes >> (32 * h));
            const reg euc = W::or_(v[h], W::and_(pairs, W::splat(0x80)));
            reg converted = euc;
            if constexpr (to == code_sjis)  // the parity of the byte before each second is the row's
                converted = euc_to_sjis<W>(euc, W::load(in + 32 * h - 1), {seconds >> (32 * h), 0, pairs});
            o = W::put_kept(converted, static_cast<std::uint32_t>(~dropped >> (32 * h)), o);
        }
        // Without a branch, as whether a step has a line end is a coin toss. The line after
        // the last one has an escape where one starts from there on.
        const std::uint64_t before_line = (~std::uint64_t{0} >> std::countl_zero(lfs | 1)) & (0 - std::uint64_t{lfs != 0});
        const auto has_line_end = static_cast<std::uint32_t>(lfs != 0);
        move_if_any(b.line_shift, b.shift - W::count(dropped & before_line), has_line_end);
        move_if_any(b.line_start, b.at + width_of_bits(lfs), has_line_end);
        move_if_any(b.escaped_line, b.line_start, static_cast<std::uint32_t>((starts & ~before_line) != 0));
        b.shift -= W::count(dropped);
        b.escape_end = (starts >> 62 & 1) | (starts >> 63) * 3;
        b.second = (pair_bytes & ~seconds) >> 63;
        b.kanji = in_kanji >> 63;
        b.at += 2 * W::bytes;
    }
    return io.n;
}

// Takes whole blocks from p.at on, as take_whole_jis_blocks does, and moves p to the
// character after them, from where the blocks that stop at each escape go on: past the end
// of an escape that the last one cut, or back to the first byte of a pair that it cut,
// whose bytes are written again the same.
template <text_code to, typename W>
[[gnu::always_inline]] inline std::size_t take_whole_jis_blocks(const run_io& io, run_position& p,
                                                               std::size_t& escaped_line)
{
    whole_jis_blocks b{p.at, p.shift, p.line_start, p.line_shift, escaped_line, p.kanji};
    const std::size_t stopped_at = take_whole_jis_blocks<to, W>(io, b);
    const auto escape_end = static_cast<std::size_t>(std::popcount(b.escape_end));
    p.at = b.at + escape_end - b.second;
    p.shift = b.shift - static_cast<std::ptrdiff_t>(escape_end);
    p.line_start = b.line_start;
    p.line_shift = b.line_shift;
    escaped_line = b.escaped_line;
    p.kanji = static_cast<std::uint8_t>(b.kanji);
    return stopped_at;
}

}  // namespace line_runs
