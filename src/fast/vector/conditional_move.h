// A conditional move that must stay one, and a bit width without a branch: the compiler
// would make a branch of either.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavrik {

// value becomes to where m has a bit, without a branch, which mispredicts where whether m
// has a bit is a coin toss. For a position or a shift, 64 bits each.
template <typename Word>
inline void move_if_any(Word& value, Word to, std::uint32_t m)
{
    static_assert(sizeof(Word) == 8);
#if defined(__x86_64__) || defined(_M_X64)
    asm("test %k2, %k2\n\tcmovnz %1, %0" : "+r"(value) : "r"(to), "r"(m) : "cc");
#else
    value = m != 0 ? to : value;
#endif
}

// std::bit_width(m), 0 for no bit. The library tests for 0 before it counts, a branch that
// mispredicts where whether a block has a line end is a coin toss. Masks of 32 bits are
// counted shifted up by one with a 1 below, which is never 0; wider ones with a 1 put in,
// which leaves any other highest bit as it is, and the 1 taken back out for m = 0.
template <typename Bits>
constexpr unsigned width_of_bits(Bits m)
{
    static_assert(std::is_unsigned_v<Bits> && sizeof(Bits) <= 8);
    if constexpr (sizeof(Bits) <= 4)
        return 63u - static_cast<unsigned>(std::countl_zero(std::uint64_t{m} << 1 | 1));
    else
        return 64u - static_cast<unsigned>(std::countl_zero(m | 1)) - static_cast<unsigned>(m == 0);
}
static_assert(width_of_bits(0u) == 0 && width_of_bits(1u) == 1 && width_of_bits(0x80000000u) == 32);
static_assert(width_of_bits(std::uint64_t{0}) == 0 && width_of_bits(std::uint64_t{1}) == 1 &&
              width_of_bits(std::uint64_t{1} << 63) == 64);

}  // namespace tavrik
