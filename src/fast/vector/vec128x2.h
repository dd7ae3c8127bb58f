// Two SSE2 registers taken as one block of 32 bytes: the runs of lines at the SSE2 level
// pay their bookkeeping per block, which a block of 16 bytes would pay twice as often.
#pragma once

#include "fast/vector/vec128.h"

#ifdef TAVRIK_SSE2

namespace tavrik {

struct vec128x2 {
    using half = vec128;
    struct reg {
        half::reg low;   // bytes 0..15
        half::reg high;  // bytes 16..31
    };
    using mask = std::uint32_t;     // a bit per byte
    using seconds = std::uint64_t;  // a bit per byte and one more, for the byte after the block
    static constexpr unsigned bytes = 32;
    static constexpr mask all = ~0u;
    static constexpr bool gathers = false;

    [[gnu::always_inline]] static reg load(const std::uint8_t* p) { return {half::load(p), half::load(p + 16)}; }
    [[gnu::always_inline]] static void store(std::uint8_t* p, reg v)
    {
        half::store(p, v.low);
        half::store(p + 16, v.high);
    }
    [[gnu::always_inline]] static void store_aligned(std::uint8_t* p, reg v)
    {
        half::store_aligned(p, v.low);
        half::store_aligned(p + 16, v.high);
    }
    [[gnu::always_inline]] static reg both(half::reg h) { return {h, h}; }
    [[gnu::always_inline]] static reg splat(std::uint8_t b) { return both(half::splat(b)); }
    [[gnu::always_inline]] static reg zero() { return both(half::zero()); }
    [[gnu::always_inline]] static reg ones() { return both(half::ones()); }

    [[gnu::always_inline]] static reg or_(reg a, reg b) { return {half::or_(a.low, b.low), half::or_(a.high, b.high)}; }
    [[gnu::always_inline]] static reg and_(reg a, reg b) { return {half::and_(a.low, b.low), half::and_(a.high, b.high)}; }
    [[gnu::always_inline]] static reg exclusive_or(reg a, reg b)
    {
        return {half::exclusive_or(a.low, b.low), half::exclusive_or(a.high, b.high)};
    }
    [[gnu::always_inline]] static reg and_not(reg a, reg b) { return {half::and_not(a.low, b.low), half::and_not(a.high, b.high)}; }
    [[gnu::always_inline]] static reg add(reg a, reg b) { return {half::add(a.low, b.low), half::add(a.high, b.high)}; }
    [[gnu::always_inline]] static reg sub(reg a, reg b) { return {half::sub(a.low, b.low), half::sub(a.high, b.high)}; }
    [[gnu::always_inline]] static reg average(reg a, reg b) { return {half::average(a.low, b.low), half::average(a.high, b.high)}; }

    [[gnu::always_inline]] static reg equal(reg v, reg w) { return {half::equal(v.low, w.low), half::equal(v.high, w.high)}; }
    [[gnu::always_inline]] static reg equal(reg v, std::uint8_t b) { return {half::equal(v.low, b), half::equal(v.high, b)}; }
    [[gnu::always_inline]] static reg eight_bit(reg v) { return {half::eight_bit(v.low), half::eight_bit(v.high)}; }
    [[gnu::always_inline]] static reg seven_bit(reg v) { return {half::seven_bit(v.low), half::seven_bit(v.high)}; }
    [[gnu::always_inline]] static reg at_least(reg v, std::uint8_t b) { return {half::at_least(v.low, b), half::at_least(v.high, b)}; }
    [[gnu::always_inline]] static reg within(reg v, std::uint8_t lo, std::uint8_t hi)
    {
        return {half::within(v.low, lo, hi), half::within(v.high, lo, hi)};
    }
    [[gnu::always_inline]] static reg outside(reg v, std::uint8_t lo, std::uint8_t hi)
    {
        return {half::outside(v.low, lo, hi), half::outside(v.high, lo, hi)};
    }

    [[gnu::always_inline]] static mask bits(reg m) { return half::bits(m.low) | half::bits(m.high) << 16; }
    // The set bits of m, which may be a mask widened or a seconds.
    [[gnu::always_inline]] static int count(std::uint64_t m)
    {
        return half::count(static_cast<std::uint32_t>(m)) + half::count(static_cast<std::uint32_t>(m >> 32));
    }
    [[gnu::always_inline]] static reg bytes_of(seconds m)
    {
        const auto [low, high] = half::bytes_of_two(static_cast<std::uint32_t>(m));
        return {low, high};
    }
    [[gnu::always_inline]] static reg select(reg m, reg yes, reg no)
    {
        return {half::select(m.low, yes.low, no.low), half::select(m.high, yes.high, no.high)};
    }

    [[gnu::always_inline]] static reg first_at_second(reg v) { return {half::first_at_second(v.low), half::first_at_second(v.high)}; }
    // The bytes of v one back, with last before the first.
    [[gnu::always_inline]] static reg one_back(reg v, std::uint8_t last)
    {
        return {half::one_back(v.low, last), half::one_back(v.high, v.low)};
    }
    // The bytes of v n back, with the last n bytes of before ahead of them.
    template <int n>
    [[gnu::always_inline]] static reg back(reg v, reg before)
    {
        return {half::back<n>(v.low, before.high), half::back<n>(v.high, v.low)};
    }

    // What the UTF-8 check takes: no lookup of bytes by their nibbles, which SSE2 lacks.
    static constexpr bool looks_up = half::looks_up;
    static constexpr bool decodes_three_bytes = false;  // no byte shuffle
    static constexpr bool packs = false;  // no bit gather or scatter
    [[gnu::always_inline]] static bool any(reg v) { return half::any(half::or_(v.low, v.high)); }
    [[gnu::always_inline]] static reg signed_below(reg v, std::uint8_t b)
    {
        return {half::signed_below(v.low, b), half::signed_below(v.high, b)};
    }
    [[gnu::always_inline]] static reg signed_above(reg v, std::uint8_t b)
    {
        return {half::signed_above(v.low, b), half::signed_above(v.high, b)};
    }
    [[gnu::always_inline]] static reg saturating_sub(reg v, std::uint8_t b)
    {
        return {half::saturating_sub(v.low, b), half::saturating_sub(v.high, b)};
    }
};

}  // namespace tavrik
#endif
