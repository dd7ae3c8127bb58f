// Bytes in plain 64-bit words, byte i of a word in its bits 8i..8i+7: the operations of the
// vector types on words, for processors without vector instructions. Each byte is worked
// on alone, with its high bit kept out of the sums so that no carry crosses into the next.
// word128, two words a step, is the scalar level's type: its blocks share their bookkeeping
// between twice the bytes of one word, which their registers still hold.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "tavrik/tavrik.h"  // text_code

namespace tavrik {

namespace swar {

inline constexpr std::uint64_t low_bits = 0x0101010101010101u;
inline constexpr std::uint64_t high_bits = 0x8080808080808080u;
inline constexpr std::uint64_t seven_bits = ~high_bits;

constexpr std::uint64_t splat(std::uint8_t b)
{
    return low_bits * b;
}

// Each byte's sum and difference, modulo 256.
constexpr std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    return ((a & seven_bits) + (b & seven_bits)) ^ ((a ^ b) & high_bits);
}
constexpr std::uint64_t sub(std::uint64_t a, std::uint64_t b)
{
    return ((a | high_bits) - (b & seven_bits)) ^ ((a ^ ~b) & high_bits);
}
// 1 taken from, or added to, each byte whose high bit m has: no byte of 0x01 carries past
// its high bit.
constexpr std::uint64_t less_one(std::uint64_t a, std::uint64_t m)
{
    return ((a | high_bits) - (m >> 7)) ^ (~a & high_bits);
}
constexpr std::uint64_t plus_one(std::uint64_t a, std::uint64_t m)
{
    return ((a & seven_bits) + (m >> 7)) ^ (a & high_bits);
}

// The high bit of each byte of v that equals that of w: the low seven bits of their
// difference plus 0x7F do not reach it.
constexpr std::uint64_t equal(std::uint64_t v, std::uint64_t w)
{
    const std::uint64_t x = v ^ w;
    return ~(((x & seven_bits) + seven_bits) | x) & high_bits;
}

// The high bit of each byte of v within lo..hi (lo <= hi), as unsigned bytes, with lo and hi known
// where it is inlined: the low seven bits are compared with each bound by a sum or a
// difference that reaches the high bit or not, and the high bit says which half of lo..hi
// they are taken in.
[[gnu::always_inline]] constexpr std::uint64_t within(std::uint64_t v, std::uint8_t lo, std::uint8_t hi)
{
    const std::uint64_t low = v & seven_bits;
    // The high bit of each byte of low from b on, up to b (b below 0x80); all of them from
    // 0 on and up to 0x7F.
    const auto from = [low](unsigned b) { return b == 0 ? high_bits : low + splat(static_cast<std::uint8_t>(0x80 - b)); };
    const auto up_to = [low](unsigned b) { return b == 0x7F ? high_bits : splat(static_cast<std::uint8_t>(0x80 + b)) - low; };
    if (hi < 0x80)
        return from(lo) & up_to(hi) & (~v & high_bits);
    if (lo >= 0x80)
        return from(lo & 0x7Fu) & up_to(hi & 0x7Fu) & (v & high_bits);
    return ((from(lo) & ~v) | (up_to(hi & 0x7Fu) & v)) & high_bits;
}

// A bit per byte, from its high bit: the multiply moves the high bit of byte i to bit
// 56 + i, and no two of its products fall on one bit.
constexpr unsigned bits(std::uint64_t high)
{
    return static_cast<unsigned>((high * 0x0002040810204081u) >> 56);
}

// The word of each mask of eight bits, 0xFF in byte i for each bit i.
struct word_of_mask_table {
    std::uint64_t words[256];
};

constexpr word_of_mask_table make_word_of_mask_table()
{
    word_of_mask_table table{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned i = 0; i < 8; ++i)
            table.words[m] |= std::uint64_t{(m >> i & 1) * 0xFFu} << (8 * i);
    return table;
}

inline constexpr word_of_mask_table words_of_masks = make_word_of_mask_table();

}  // namespace swar

// n words a step, 8n bytes: byte i in word i / 8.
template <unsigned n>
struct words {
    static_assert(std::endian::native == std::endian::little, "byte i of a word is byte i in memory");
    static_assert(n == 1 || n == 2, "a bit of each byte and one more in an unsigned");

    struct reg {
        std::uint64_t w[n];
    };
    using mask = unsigned;     // a bit per byte
    using seconds = unsigned;  // a bit per byte and one more, for the byte after the block
    static constexpr unsigned bytes = 8 * n;
    static constexpr mask all = (1u << bytes) - 1;
    static constexpr bool gathers = false;
    static constexpr bool decodes_three_bytes = false;  // no byte shuffle
    static constexpr bool packs = false;  // no bit gather or scatter
    // Which runs of lines beat the line loop on words: those of JIS lines into the two-byte
    // codes. Runs of Shift JIS and EUC-JP lines take more steps a byte than the line loop's
    // pair tables. A run is tried after each JIS line, and where the next line is in
    // another code, refused: runs of JIS lines into UTF-8 gain less in JIS text than such
    // tries cost in text of mixed codes.
    static constexpr bool runs_pay(text_code from, text_code to) { return from == code_jis && to != code_utf8; }

    // What a comparison gives: 0x80 in each byte where it holds, 0 elsewhere, which is
    // what the next comparison or the bits take. Where a word of 0xFF bytes is asked for,
    // each high bit is spread over its byte.
    struct lanes {
        reg high;
        constexpr operator reg() const
        {
            return each(high, [](std::uint64_t h) { return (h >> 7) * 0xFF; });
        }
    };

    // f of each word of a, of a and b.
    template <typename F>
    [[gnu::always_inline]] static constexpr reg each(const reg& a, F f)
    {
        reg r{};
        for (unsigned i = 0; i < n; ++i)
            r.w[i] = f(a.w[i]);
        return r;
    }
    template <typename F>
    [[gnu::always_inline]] static constexpr reg each(const reg& a, const reg& b, F f)
    {
        reg r{};
        for (unsigned i = 0; i < n; ++i)
            r.w[i] = f(a.w[i], b.w[i]);
        return r;
    }

    static reg load(const std::uint8_t* p)
    {
        reg v;
        std::memcpy(v.w, p, sizeof v.w);
        return v;
    }
    static void store(std::uint8_t* p, const reg& v) { std::memcpy(p, v.w, sizeof v.w); }
    static void store_aligned(std::uint8_t* p, const reg& v) { store(p, v); }
    static constexpr reg splat(std::uint8_t b)
    {
        reg r{};
        for (unsigned i = 0; i < n; ++i)
            r.w[i] = swar::splat(b);
        return r;
    }
    static constexpr reg zero() { return splat(0); }
    static constexpr reg ones() { return splat(0xFF); }

    static constexpr reg or_(const reg& a, const reg& b) { return each(a, b, [](auto x, auto y) { return x | y; }); }
    static constexpr reg and_(const reg& a, const reg& b) { return each(a, b, [](auto x, auto y) { return x & y; }); }
    static constexpr reg and_not(const reg& a, const reg& b) { return each(a, b, [](auto x, auto y) { return ~x & y; }); }
    static constexpr reg exclusive_or(const reg& a, const reg& b) { return each(a, b, [](auto x, auto y) { return x ^ y; }); }
    static constexpr lanes or_(const lanes& a, const lanes& b) { return {or_(a.high, b.high)}; }
    static constexpr lanes and_(const lanes& a, const lanes& b) { return {and_(a.high, b.high)}; }
    static constexpr lanes and_not(const lanes& a, const lanes& b) { return {and_not(a.high, b.high)}; }
    // The bytes of b where a is below 0x80.
    static constexpr lanes and_not(const reg& a, const lanes& b) { return {and_not(a, b.high)}; }

    static constexpr reg add(const reg& a, const reg& b) { return each(a, b, swar::add); }
    static constexpr reg sub(const reg& a, const reg& b) { return each(a, b, swar::sub); }
    // A comparison added is 1 taken from each byte where it holds, one taken away is 1 added.
    static constexpr reg add(const reg& a, const lanes& m) { return each(a, m.high, swar::less_one); }
    static constexpr reg sub(const reg& a, const lanes& m) { return each(a, m.high, swar::plus_one); }
    static constexpr reg half_down(const reg& v) { return each(v, [](auto x) { return (x >> 1) & swar::seven_bits; }); }

    static constexpr lanes equal(const reg& v, const reg& w) { return {each(v, w, swar::equal)}; }
    static constexpr lanes equal(const reg& v, std::uint8_t b) { return within(v, b, b); }
    // A byte given as a literal, which would convert to a word as well as to a byte.
    static constexpr lanes equal(const reg& v, int b) { return equal(v, static_cast<std::uint8_t>(b)); }
    static constexpr lanes eight_bit(const reg& v) { return {each(v, [](auto x) { return x & swar::high_bits; })}; }
    static constexpr lanes seven_bit(const reg& v) { return {each(v, [](auto x) { return ~x & swar::high_bits; })}; }
    // 0x80 in each byte of v within lo..hi, as unsigned bytes.
    [[gnu::always_inline]] static constexpr lanes within(const reg& v, std::uint8_t lo, std::uint8_t hi)
    {
        return {each(v, [lo, hi](auto x) { return swar::within(x, lo, hi); })};
    }
    static constexpr lanes at_least(const reg& v, std::uint8_t b) { return within(v, b, 0xFF); }
    // 0x80 in each byte of v outside lo..hi, as unsigned bytes.
    [[gnu::always_inline]] static constexpr lanes outside(const reg& v, std::uint8_t lo, std::uint8_t hi)
    {
        return {each(v, [lo, hi](auto x) { return ~swar::within(x, lo, hi) & swar::high_bits; })};
    }

    static constexpr mask bits(const lanes& m)
    {
        mask r = 0;
        for (unsigned i = 0; i < n; ++i)
            r |= swar::bits(m.high.w[i]) << (8 * i);
        return r;
    }
    static constexpr mask bits(const reg& m) { return bits(lanes{each(m, [](auto x) { return x & swar::high_bits; })}); }

    // 0xFF in byte i of the result for each bit i of m.
    static reg bytes_of(mask m)
    {
        reg r{};
        for (unsigned i = 0; i < n; ++i)
            r.w[i] = swar::words_of_masks.words[m >> (8 * i) & 0xFF];
        return r;
    }

    // The bytes of yes where m has 0xFF, of no where it has 0.
    static constexpr reg select(const reg& m, const reg& yes, const reg& no)
    {
        reg r{};
        for (unsigned i = 0; i < n; ++i)
            r.w[i] = no.w[i] ^ ((yes.w[i] ^ no.w[i]) & m.w[i]);
        return r;
    }

    // The bytes of v one back, with last before the first.
    static constexpr reg one_back(const reg& v, std::uint8_t last)
    {
        reg r{};
        std::uint64_t before = last;
        for (unsigned i = 0; i < n; ++i) {
            r.w[i] = v.w[i] << 8 | before;
            before = v.w[i] >> 56;
        }
        return r;
    }
    // The bytes of v one back within each two bytes from an even one: in pairs that start
    // at the even bytes, each first byte at its second.
    static constexpr reg first_at_second(const reg& v)
    {
        return each(v, [](std::uint64_t x) { return x << 8 & 0xFF00FF00FF00FF00u; });
    }
    // The set bits of m.
    static constexpr int count(std::uint64_t m) { return std::popcount(m); }
    // Each byte the average of a's and b's, rounded up, as the vector instruction gives it.
    static constexpr reg average(const reg& a, const reg& b)
    {
        return each(a, b, [](std::uint64_t x, std::uint64_t y) { return (x | y) - ((x ^ y) >> 1 & 0x7F7F7F7F7F7F7F7Fu); });
    }
};

using word128 = words<2>;

}  // namespace tavrik
