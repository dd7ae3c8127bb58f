// For the report: how many whole lines a stretch of input holds, and how many of them hold
// a marked byte (one from 0x80 up, or an ESC), a block at a time: a marked byte carries into
// the line end after it by one addition, as a carry runs through the bytes that are no
// line end. Written over the vector type V; included by each vector level's file inside
// its namespace, after the runs.

// The lines and marked lines of the 64 bytes whose line ends and marked bytes the masks
// hold (a marked byte is no line end), carry 1 while the line so far has a marked byte.
inline void count_marked_bits(std::uint64_t lfs, std::uint64_t marked, marked_lines& counted, std::uint64_t& carry)
{
    const std::uint64_t with_marks = ~lfs + marked;  // wraps where the last line has a mark
    const std::uint64_t sum = with_marks + carry;
    counted.lines += static_cast<std::size_t>(std::popcount(lfs));
    counted.marked += static_cast<std::size_t>(std::popcount(sum & lfs));
    carry = (with_marks < marked ? 1 : 0) | (sum < with_marks ? 1 : 0);
}

// The masks of the 64 bytes at p, a block at a time: line ends, and marked bytes.
template <bool esc>
[[gnu::always_inline]] inline void masks_of_64(const std::uint8_t* p, std::uint64_t& lfs, std::uint64_t& marked)
{
    lfs = 0;
    marked = 0;
    for (unsigned k = 0; k < 64 / V::bytes; ++k) {
        const V::reg v = V::load(p + k * V::bytes);
        lfs |= static_cast<std::uint64_t>(V::bits(V::equal(v, line_feed))) << (k * V::bytes);
        marked |= static_cast<std::uint64_t>(esc ? V::bits(V::equal(v, 0x1B)) : V::bits(v)) << (k * V::bytes);
    }
}

// The lines of p[0..n), which ends in a 0x0A, and those with a marked byte: ESC with esc,
// else a byte from 0x80 up, 64 bytes a step. The last bytes, which fill no step, are read
// with the bytes before them, whose bits are then shifted out; in a stretch shorter than a
// step, from a copy padded with zeros (neither line ends nor marked).
template <bool esc>
[[gnu::noinline]] inline marked_lines count_marked_lines(const std::uint8_t* p, std::size_t n)
{
    static_assert(64 % V::bytes == 0);
    marked_lines counted;
    std::uint64_t carry = 0;  // 1 while the line so far has a marked byte
    std::uint64_t lfs;
    std::uint64_t marked;
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) {
        masks_of_64<esc>(p + i, lfs, marked);
        count_marked_bits(lfs, marked, counted, carry);
    }
    if (i == n)
        return counted;
    if (n >= 64) {
        masks_of_64<esc>(p + n - 64, lfs, marked);
        const std::size_t seen = 64 - (n - i);  // bytes counted already
        count_marked_bits(lfs >> seen, marked >> seen, counted, carry);
        return counted;
    }
    std::uint8_t last[64] = {};
    std::memcpy(last, p, n);
    masks_of_64<esc>(last, lfs, marked);
    count_marked_bits(lfs, marked, counted, carry);
    return counted;
}
