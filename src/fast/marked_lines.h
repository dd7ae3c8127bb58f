// For the report: how many whole lines a stretch of input holds, and how many of them hold
// a marked byte (one from 0x80 up, or an ESC), a block at a time: a marked byte carries into
// the line end after it by one addition, as a carry runs through the bytes that are no
// line end. Written over the vector type V; included by each vector level's file inside
// its namespace, after the runs.

// One block's lines and marked lines, carry 1 while the line so far has a marked byte.
template <bool esc>
[[gnu::always_inline]] inline void count_marked_block(V::reg v, marked_lines& counted, std::uint64_t& carry)
{
    const std::uint64_t lfs = V::bits(V::equal(v, line_feed));
    const std::uint64_t marked = esc ? V::bits(V::equal(v, 0x1B)) : V::bits(v);
    const std::uint64_t not_lfs = ~lfs & V::all;
    const std::uint64_t sum = not_lfs + marked + carry;
    counted.lines += static_cast<std::size_t>(std::popcount(lfs));
    counted.marked += static_cast<std::size_t>(std::popcount(sum & lfs));
    carry = sum >> V::bytes & 1;
}

// The lines of p[0..n), which ends in a 0x0A, and those with a marked byte: ESC with esc,
// else a byte from 0x80 up. The last bytes, which fill no block, are read from a copy
// padded with zeros (neither line ends nor marked), as runs are often short.
template <bool esc>
[[gnu::noinline]] inline marked_lines count_marked_lines(const std::uint8_t* p, std::size_t n)
{
    marked_lines counted;
    std::uint64_t carry = 0;  // 1 while the line so far has a marked byte
    std::size_t i = 0;
    for (; n - i >= V::bytes; i += V::bytes)
        count_marked_block<esc>(V::load(p + i), counted, carry);
    if (i < n) {
        std::uint8_t last[V::bytes] = {};
        std::memcpy(last, p + i, n - i);
        count_marked_block<esc>(V::load(last), counted, carry);
    }
    return counted;
}
