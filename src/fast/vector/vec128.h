// Sixteen bytes in an SSE2 register, which every x86-64 processor has: the operations the
// block kernels and the text scans are written in.
#pragma once

#include <cstdint>

#if !defined(TAVRIK_NO_VECTORS) && (defined(__SSE2__) || defined(_M_X64))
#include <emmintrin.h>
#define TAVRIK_SSE2 1

namespace tavrik {

struct vec128 {
    using reg = __m128i;
    using mask = unsigned;     // a bit per byte, bits 0..15
    using seconds = unsigned;  // a bit per byte and one more, for the byte after the block
    static constexpr unsigned bytes = 16;
    static constexpr mask all = 0xFFFFu;
    static constexpr bool gathers = false;
    static constexpr bool looks_up = false;  // no byte shuffle before SSSE3: no lookup of 16 entries
    static constexpr bool decodes_three_bytes = false;  // no byte shuffle
    static constexpr bool packs = false;  // no bit gather or scatter

    static reg load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(std::uint8_t* p, reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void store_aligned(std::uint8_t* p, reg v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static reg splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static reg zero() { return _mm_setzero_si128(); }
    static reg ones() { return _mm_set1_epi8(-1); }

    static reg or_(reg a, reg b) { return _mm_or_si128(a, b); }
    static reg and_(reg a, reg b) { return _mm_and_si128(a, b); }
    static reg exclusive_or(reg a, reg b) { return _mm_xor_si128(a, b); }
    static reg and_not(reg a, reg b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static reg add(reg a, reg b) { return _mm_add_epi8(a, b); }
    static reg sub(reg a, reg b) { return _mm_sub_epi8(a, b); }
    // (a + b + 1) / 2 in each byte, without losing the carry.
    static reg average(reg a, reg b) { return _mm_avg_epu8(a, b); }

    static reg equal(reg v, reg w) { return _mm_cmpeq_epi8(v, w); }
    static reg equal(reg v, std::uint8_t b) { return _mm_cmpeq_epi8(v, splat(b)); }
    // 0xFF in each byte from 0x80 up.
    static reg eight_bit(reg v) { return _mm_cmplt_epi8(v, _mm_setzero_si128()); }
    // 0xFF in each byte above b, or below it, as signed bytes: 8-bit bytes are below 0.
    static reg seven_bit(reg v) { return _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)); }
    static reg at_least(reg v, std::uint8_t b) { return _mm_cmpeq_epi8(_mm_max_epu8(v, splat(b)), v); }
    static reg signed_above(reg v, std::uint8_t b) { return _mm_cmpgt_epi8(v, splat(b)); }
    static reg signed_below(reg v, std::uint8_t b) { return _mm_cmpgt_epi8(splat(b), v); }

    // 0xFF in each byte of v within lo..hi, as unsigned bytes.
    static reg within(reg v, std::uint8_t lo, std::uint8_t hi)
    {
        const reg offset = _mm_sub_epi8(v, splat(lo));
        return _mm_cmpeq_epi8(_mm_subs_epu8(offset, splat(static_cast<std::uint8_t>(hi - lo))), _mm_setzero_si128());
    }

    // 0xFF in each byte of v outside lo..hi, as unsigned bytes, by one signed compare.
    static reg outside(reg v, std::uint8_t lo, std::uint8_t hi)
    {
        return _mm_cmpgt_epi8(_mm_sub_epi8(v, splat(static_cast<std::uint8_t>(0x80 + lo))),
                              splat(static_cast<std::uint8_t>(0x80 + (hi - lo))));
    }

    static mask bits(reg m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
    static bool any(reg v) { return bits(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != all; }
    static reg saturating_sub(reg v, std::uint8_t b) { return _mm_subs_epu8(v, splat(b)); }
    // The set bits of m. Without POPCNT, which SSE2 processors may lack, std::popcount is a
    // call into the compiler's library: the bits are added up in the register instead.
    static int count(std::uint32_t m)
    {
        m -= m >> 1 & 0x55555555u;
        m = (m & 0x33333333u) + (m >> 2 & 0x33333333u);
        m = (m + (m >> 4)) & 0x0F0F0F0Fu;
        return static_cast<int>((m * 0x01010101u) >> 24);
    }

    // 0xFF in byte i of the result for each bit i of m: each byte of m spread over eight
    // bytes, then one bit tested in each.
    static reg bytes_of(mask m)
    {
        const reg fours = spread_by_four(m & all);
        return bit_in_each(_mm_unpacklo_epi32(fours, fours));
    }
    // bytes_of for the 32 bits of m, in two: bits 0..15 and 16..31.
    struct two_regs {
        reg low;
        reg high;
    };
    static two_regs bytes_of_two(std::uint32_t m)
    {
        const reg fours = spread_by_four(m);
        return {bit_in_each(_mm_unpacklo_epi32(fours, fours)), bit_in_each(_mm_unpackhi_epi32(fours, fours))};
    }

    static reg select(reg m, reg yes, reg no) { return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no)); }

    // The bytes of v one back, with last before the first.
    static reg one_back(reg v, std::uint8_t last) { return _mm_or_si128(_mm_slli_si128(v, 1), _mm_cvtsi32_si128(last)); }

    // The bytes of v n back, with the last n bytes of before ahead of them.
    template <int n>
    static reg back(reg v, reg before)
    {
        return _mm_or_si128(_mm_slli_si128(v, n), _mm_srli_si128(before, 16 - n));
    }

    // The bytes of v one back within each two bytes from an even one: in pairs that start
    // at the even bytes, each first byte at its second.
    static reg first_at_second(reg v) { return _mm_slli_epi16(v, 8); }
    // The bytes of v one back, with the last byte of before ahead of them.
    static reg one_back(reg v, reg before) { return _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(before, 15)); }

private:
    // Each of the four low bytes of m four times.
    static reg spread_by_four(std::uint32_t m)
    {
        const reg v = _mm_cvtsi32_si128(static_cast<int>(m));
        const reg twos = _mm_unpacklo_epi8(v, v);
        return _mm_unpacklo_epi16(twos, twos);
    }
    // 0xFF in each byte of v, a byte of bits repeated eight times, whose own bit is set:
    // bit 0 in byte 0, bit 1 in byte 1, and so on.
    static reg bit_in_each(reg v)
    {
        const reg bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201u));
        return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
    }
};

}  // namespace tavrik
#endif
