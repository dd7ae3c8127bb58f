// The bit steps that the runs of lines share: the bits of a block below a byte, its first
// stop, its line ends and CR LFs. Written over the vector type V of the level that
// includes it, inside its namespace, as fast/line_runs.h lists them.

namespace line_runs {

// The bits of a block below bit i, all of them for i = V::bytes.
constexpr V::mask bits_below(unsigned i)
{
    return i >= V::bytes ? V::all : (V::mask{1} << i) - 1;
}

// The first bit of m, V::bytes for none.
constexpr unsigned first_bit(V::mask m)
{
    if constexpr (sizeof(V::mask) * 8 == V::bytes)
        return static_cast<unsigned>(std::countr_zero(m));
    else
        return static_cast<unsigned>(std::countr_zero(m | V::mask{1} << V::bytes));
}

// first_bit counted past a bit set above the block, which needs no branch for none: for
// masks where none is a coin toss (a block's switches of set, the stops of JIS blocks).
// Where none is the rule, as for the stops of two-byte blocks, the branch of first_bit
// predicts and costs less.
[[gnu::always_inline]] inline unsigned first_of(V::mask m)
{
    return static_cast<unsigned>(std::countr_zero(std::uint64_t{m} | std::uint64_t{1} << V::bytes));
}

// The byte after the last line end of the block at `at`, lfs its line ends (not 0).
constexpr std::size_t after_last_line_end(std::size_t at, V::mask lfs)
{
    return at + static_cast<std::size_t>(std::bit_width(lfs));
}

// The bytes of the block v that are the 0x0D of a CR LF (is_cr_lf), next its bytes one
// further on.
[[gnu::always_inline]] inline V::mask cr_lf_bits(V::reg v, V::reg next)
{
    return V::bits(V::equal(v, carriage_return)) & V::bits(V::equal(next, line_feed));
}

// Whether the block v, with line_end_bytes its 0x0A bytes, holds only printable ASCII and
// line ends, which every run writes as they are.
[[gnu::always_inline]] inline bool plain_block(V::reg v, V::reg line_end_bytes)
{
    return V::bits(V::or_(V::within(v, 0x20, 0x7E), line_end_bytes)) == V::all;
}

// Moves line_start past the last of line_ends, the line ends of the block at `at`, if any.
[[gnu::always_inline]] inline void pass_line_ends(std::size_t& line_start, std::size_t at, V::mask line_ends)
{
    move_if_any(line_start, at + width_of_bits(line_ends), line_ends);
}

}  // namespace line_runs
