// For the report: how many whole lines a stretch of input holds, and how many of them hold
// a marked byte (one from 0x80 up, or an ESC), a block at a time: a marked byte carries into
// the line end after it by one addition, as a carry runs through the bytes that are no
// line end. Written over the vector type V; included by each vector level's file inside
// its namespace, after the runs.

// The lines of p[0..n), which ends in a 0x0A, and those with a marked byte: ESC with esc,
// else a byte from 0x80 up.
template <bool esc>
[[gnu::noinline]] inline marked_lines count_marked_lines(const std::uint8_t* p, std::size_t n)
{
    marked_lines counted;
    std::uint64_t carry = 0;  // 1 while the line so far has a marked byte
    std::size_t i = 0;
    for (; n - i >= V::bytes; i += V::bytes) {
        const V::reg v = V::load(p + i);
        const std::uint64_t lfs = V::bits(V::equal(v, line_feed));
        const std::uint64_t marked = esc ? V::bits(V::equal(v, 0x1B)) : V::bits(v);
        const std::uint64_t not_lfs = ~lfs & V::all;
        const std::uint64_t sum = not_lfs + marked + carry;
        counted.lines += static_cast<std::size_t>(std::popcount(lfs));
        counted.marked += static_cast<std::size_t>(std::popcount(sum & lfs));
        carry = sum >> V::bytes & 1;
    }
    for (; i < n; ++i) {
        const std::uint8_t b = p[i];
        if (b == line_feed) {
            ++counted.lines;
            counted.marked += carry;
            carry = 0;
        } else {
            carry |= (esc ? b == 0x1B : b >= 0x80) ? 1 : 0;
        }
    }
    return counted;
}
