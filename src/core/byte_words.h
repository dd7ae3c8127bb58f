// Eight bytes at a time in one machine word, without vector instructions: the tests that
// the detector and the writers run over runs of printable ASCII.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavrik {

constexpr std::uint64_t every_byte(std::uint8_t b)
{
    return 0x0101010101010101u * b;
}

// The high bit of every byte of w outside 0x20..0x7E, or 0x20..0x7F when with_del is set.
template <bool with_del>
constexpr std::uint64_t outside_ascii(std::uint64_t w)
{
    const std::uint64_t low = w & every_byte(0x7F);  // no carry can cross a byte below
    std::uint64_t outside = w | ~(low + every_byte(0x60));  // 8-bit bytes, controls
    if (!with_del)
        outside |= low + every_byte(0x01);  // 0x7F
    return outside & every_byte(0x80);
}

// The index of the first byte, in memory order, whose high bit is set in a mask of outside_ascii.
constexpr std::size_t first_marked_byte(std::uint64_t outside)
{
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(outside)
                                                               : std::countl_zero(outside);
    return static_cast<std::size_t>(bit) / 8;
}

// The number of leading bytes of p[0..n) in 0x20..0x7E (0x20..0x7F with with_del).
template <bool with_del>
inline std::size_t ascii_run(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t outside = outside_ascii<with_del>(w);
        if (outside != 0)
            return i + first_marked_byte(outside);
    }
    constexpr std::uint8_t last = with_del ? 0x7F : 0x7E;
    while (i < n && p[i] >= 0x20 && p[i] <= last)
        ++i;
    return i;
}

// Whether p[0..n) holds a byte from 0x80 up, eight bytes a step.
inline bool has_8_bit_byte(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & every_byte(0x80)) != 0)
            return true;
    }
    for (; i < n; ++i) {
        if (p[i] >= 0x80)
            return true;
    }
    return false;
}

}  // namespace tavrik
