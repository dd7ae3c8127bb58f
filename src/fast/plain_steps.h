// The text scan's AVX2 steps over blocks of plain ASCII lines. Included by avx2.cpp alone,
// inside its namespace; text_scan.h takes them through the kernels.
//
// Rules restated here, and where each is stated:
//   the bytes that leave a line plain ASCII text        fast/text_scan.h (is_plain_text_byte)

// The bytes of v below 0x20 or 8-bit (one signed compare) that are no line end.
[[gnu::always_inline]] inline V::reg suspects(V::reg v, V::reg is_lf)
{
    return V::and_not(is_lf, V::signed_below(v, V::broadcast(0x20)));
}

// The line ends of a 64-byte step from its two halves.
[[gnu::always_inline]] inline std::uint64_t lf_bits(V::reg low_lf, V::reg high_lf)
{
    return std::uint64_t{V::bits(low_lf)} | std::uint64_t{V::bits(high_lf)} << 32;
}

// Where the 64-byte steps of p[i..n) that hold only 0x20..0x7F and LF end, 32 bytes a
// compare; lines_end moves past the last 0x0A in them. The step there is for the exact
// test: it holds a byte that may or may not be plain text.
[[gnu::noinline]] std::size_t plain_steps(const std::uint8_t* p, std::size_t i, std::size_t n, std::size_t& lines_end)
{
    static_assert(V::bytes == 32);
    const V::reg lf = V::broadcast(line_feed);
    const std::size_t start = i;
    // Two steps at a time while both are clean, as long runs of ASCII lines are the case.
    // The line ends are looked for once, afterwards, back from the stop: the last one is
    // near it.
    for (; i + 128 <= n; i += 128) {
        V::reg odd = V::zero();
        for (int k = 0; k < 4; ++k) {
            const V::reg v = V::load(p + i + 32 * k);
            odd = V::or_(odd, suspects(v, V::equal(v, lf)));
        }
        if (V::any(odd))
            break;
    }
    for (; i + 64 <= n; i += 64) {
        const V::reg low = V::load(p + i);
        const V::reg high = V::load(p + i + 32);
        const V::reg odd = V::or_(suspects(low, V::equal(low, lf)), suspects(high, V::equal(high, lf)));
        if (V::any(odd))
            break;
    }
    for (std::size_t at = i; at > start; at -= 64) {
        const V::reg low = V::load(p + at - 64);
        const V::reg high = V::load(p + at - 32);
        const std::uint64_t lfs = lf_bits(V::equal(low, lf), V::equal(high, lf));
        if (lfs != 0) {
            keep_last_lf(lines_end, at - 64, lfs);
            break;
        }
    }
    return i;
}
