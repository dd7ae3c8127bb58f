// Thirty-two bytes in an AVX2 register, and the few AVX2 steps of the kernels that are no
// byte-wise operation. Included by avx2.cpp alone, so that nothing else can call these
// without the instructions: its functions are compiled for AVX2 (avx2_region.h).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "fast/vector/avx2_region.h"

TAVRIK_AVX2_REGION_BEGIN
namespace tavrik {
namespace avx2 {

// 32 copies of every byte value, so that the steps read their constants from memory.
struct splat_table {
    alignas(32) std::uint8_t rows[256][32];
};

constexpr splat_table make_splat_table()
{
    splat_table table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 32; ++i)
            table.rows[b][i] = static_cast<std::uint8_t>(b);
    return table;
}

inline constexpr splat_table splats = make_splat_table();

// p, in a register, as a value the compiler cannot see through.
template <typename T>
[[gnu::always_inline]] inline const T* opaque(const T* p)
{
    asm("" : "+r"(p));
    return p;
}

// The shuffles that pack the 32-bit lanes of four pairs of bytes into the bytes they write,
// by a row of three bits for each pair of bytes: bit 0 a single at the first, bit 1 one at
// the second or a pair at the first, bit 2 a pair at either. The lane holds the pair's
// entry in its low three bytes, and the first byte of the two in its top byte; without a
// pair, the two bytes. They write at most thirteen bytes (a pair's second is no single):
// the last byte of a row is the count, which its shuffle only writes past them.
struct slot_pack_table {
    alignas(16) std::uint8_t rows[4096][16];
};

constexpr slot_pack_table make_slot_pack_table()
{
    slot_pack_table table{};
    for (unsigned row = 0; row < 4096; ++row) {
        unsigned n = 0;
        const auto put = [&](unsigned byte) {
            if (n < 15)
                table.rows[row][n++] = static_cast<std::uint8_t>(byte);
        };
        for (unsigned slot = 0; slot < 4; ++slot) {
            const unsigned bits = row >> (3 * slot) & 7;
            const unsigned lane = 4 * slot;
            if ((bits & 4) != 0) {
                if ((bits & 3) == 1)  // a single, then the pair from the second
                    put(lane + 3);
                for (unsigned b = 0; b < 3; ++b)
                    put(lane + b);
            } else {
                if ((bits & 1) != 0)
                    put(lane);
                if ((bits & 2) != 0)
                    put(lane + 1);
            }
        }
        table.rows[row][15] = static_cast<std::uint8_t>(n);
        for (; n < 15; ++n)
            table.rows[row][n] = 0x80;  // a zero byte
    }
    return table;
}

inline constexpr slot_pack_table slot_packs = make_slot_pack_table();

// The shuffles that pack the bytes of eight at the bits of a row's index to its start, in
// the order of the bytes: for the low eight of a lane (the row's first eight bytes) and for
// its high eight (the last eight). The rest of each eight is zeros.
struct kept_bytes_table {
    alignas(16) std::uint8_t rows[256][16];
};

constexpr kept_bytes_table make_kept_bytes_table()
{
    kept_bytes_table table{};
    for (unsigned row = 0; row < 256; ++row) {
        unsigned n = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if ((row >> b & 1) != 0) {
                table.rows[row][n] = static_cast<std::uint8_t>(b);
                table.rows[row][8 + n] = static_cast<std::uint8_t>(8 + b);
                ++n;
            }
        }
        for (; n < 8; ++n)
            table.rows[row][n] = table.rows[row][8 + n] = 0x80;
    }
    return table;
}

inline constexpr kept_bytes_table kept_bytes = make_kept_bytes_table();

struct vec256 {
    using reg = __m256i;
    using mask = std::uint32_t;     // a bit per byte
    using seconds = std::uint64_t;  // a bit per byte and one more, for the byte after the block
    static constexpr unsigned bytes = 32;
    static constexpr mask all = ~0u;
    static constexpr bool gathers = true;  // put_low_three_bytes
    static constexpr bool looks_up = true;  // lookup, by a byte shuffle
    static constexpr bool decodes_three_bytes = true;  // three_byte_code_points, put_three_byte_pairs
    static constexpr bool packs = true;  // pack_bits, spread_bits, put_kept

    [[gnu::always_inline]] static reg load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    [[gnu::always_inline]] static void store(std::uint8_t* p, reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    [[gnu::always_inline]] static void store_aligned(std::uint8_t* p, reg v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

    // A loop of these steps holds more constants than there are registers. Built in place,
    // each would cost three instructions in every step; read from the table through a
    // pointer the compiler cannot see through, each is an operand of the instruction that
    // uses it.
    [[gnu::always_inline]] static reg splat(std::uint8_t b)
    {
        const splat_table* table = opaque(&splats);  // the same for every constant, so held once
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(table->rows[b]));
    }
    [[gnu::always_inline]] static reg zero() { return _mm256_setzero_si256(); }
    [[gnu::always_inline]] static reg ones() { return _mm256_set1_epi8(-1); }

    [[gnu::always_inline]] static reg or_(reg a, reg b) { return _mm256_or_si256(a, b); }
    [[gnu::always_inline]] static reg and_(reg a, reg b) { return _mm256_and_si256(a, b); }
    [[gnu::always_inline]] static reg exclusive_or(reg a, reg b) { return _mm256_xor_si256(a, b); }
    [[gnu::always_inline]] static reg and_not(reg a, reg b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    [[gnu::always_inline]] static reg add(reg a, reg b) { return _mm256_add_epi8(a, b); }
    [[gnu::always_inline]] static reg sub(reg a, reg b) { return _mm256_sub_epi8(a, b); }
    // (a + b + 1) / 2 in each byte, without losing the carry.
    [[gnu::always_inline]] static reg average(reg a, reg b) { return _mm256_avg_epu8(a, b); }

    [[gnu::always_inline]] static reg equal(reg v, reg w) { return _mm256_cmpeq_epi8(v, w); }
    [[gnu::always_inline]] static reg equal(reg v, std::uint8_t b) { return _mm256_cmpeq_epi8(v, splat(b)); }
    [[gnu::always_inline]] static reg eight_bit(reg v) { return _mm256_cmpgt_epi8(_mm256_setzero_si256(), v); }
    [[gnu::always_inline]] static reg seven_bit(reg v) { return _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-1)); }

    [[gnu::always_inline]] static reg at_least(reg v, std::uint8_t b)
    {
        return _mm256_cmpeq_epi8(_mm256_max_epu8(v, splat(b)), v);
    }

    [[gnu::always_inline]] static reg within(reg v, std::uint8_t lo, std::uint8_t hi)
    {
        const reg offset = _mm256_sub_epi8(v, splat(lo));
        return _mm256_cmpeq_epi8(_mm256_subs_epu8(offset, splat(static_cast<std::uint8_t>(hi - lo))), _mm256_setzero_si256());
    }

    // 0xFF in each byte of v outside lo..hi, as unsigned bytes: less 0x80 + lo, lo..hi are the
    // lowest signed bytes, so one compare tells, a step less than within and a not.
    [[gnu::always_inline]] static reg outside(reg v, std::uint8_t lo, std::uint8_t hi)
    {
        return _mm256_cmpgt_epi8(_mm256_sub_epi8(v, splat(static_cast<std::uint8_t>(0x80 + lo))),
                                 splat(static_cast<std::uint8_t>(0x80 + (hi - lo))));
    }

    [[gnu::always_inline]] static mask bits(reg m) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(m)); }
    // The set bits of m, which may be a mask widened or a seconds, by POPCNT.
    [[gnu::always_inline]] static int count(std::uint64_t m) { return static_cast<int>(_mm_popcnt_u64(m)); }

    // 0xFF in byte i of the result for each bit i of m: each byte of m spread over eight
    // bytes, then one bit tested in each.
    [[gnu::always_inline]] static reg bytes_of(seconds m)
    {
        const reg spread = _mm256_shuffle_epi8(
            _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(m))),
            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const reg bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
    }

    [[gnu::always_inline]] static reg select(reg m, reg yes, reg no) { return _mm256_blendv_epi8(no, yes, m); }

    // The sixteen bytes at p in both lanes, for lookup.
    [[gnu::always_inline]] static reg table16(const std::uint8_t* p)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // The byte of table that each byte of index, 0..15, names.
    [[gnu::always_inline]] static reg lookup(reg table, reg index) { return _mm256_shuffle_epi8(table, index); }
    [[gnu::always_inline]] static reg high_nibbles(reg v) { return _mm256_and_si256(_mm256_srli_epi16(v, 4), splat(0x0F)); }
    [[gnu::always_inline]] static reg low_nibbles(reg v) { return _mm256_and_si256(v, splat(0x0F)); }
    [[gnu::always_inline]] static reg saturating_sub(reg v, std::uint8_t b) { return _mm256_subs_epu8(v, splat(b)); }
    [[gnu::always_inline]] static bool any(reg v) { return _mm256_testz_si256(v, v) == 0; }
    // 0xFF in each byte below b, as signed bytes: the 8-bit bytes too for b up to 0x80.
    [[gnu::always_inline]] static reg signed_below(reg v, reg b) { return _mm256_cmpgt_epi8(b, v); }
    // The 32 copies of b built in a register, for loops with few constants.
    [[gnu::always_inline]] static reg broadcast(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }

    // Looks up the entries of table for count pairs of bytes at src, up to 16, each read as
    // a little-endian index, and stores the low three bytes of each one after the other at
    // out: gathered at once and packed, so that no step depends on how many there are.
    // False where an entry has not all of `bits`. Reads 32 bytes at src and writes 52 at out.
    [[gnu::always_inline]] static bool put_low_three_bytes(const std::uint8_t* src, unsigned count,
                                                           const std::uint32_t* table, std::uint32_t bits,
                                                           std::uint8_t* out)
    {
        static_assert(std::endian::native == std::endian::little);
        const auto* entries = reinterpret_cast<const int*>(table);
        // Only the first count entries are loaded; the others stay all ones, which pass the
        // test of the bits.
        const __m256i counted = _mm256_set1_epi32(static_cast<int>(count));
        const __m256i in_low = _mm256_cmpgt_epi32(counted, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i in_high = _mm256_cmpgt_epi32(counted, _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15));
        const __m256i ones = _mm256_set1_epi32(-1);
        const __m256i low = _mm256_mask_i32gather_epi32(
            ones, entries, _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))), in_low, 4);
        const __m256i high = _mm256_mask_i32gather_epi32(
            ones, entries, _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16))), in_high, 4);
        const __m256i wanted = _mm256_set1_epi32(static_cast<int>(bits));
        const bool has_all = _mm256_testc_si256(_mm256_and_si256(low, high), wanted) != 0;
        // The three bytes of each entry of a lane, one after the other.
        const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                              0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i packed_low = _mm256_shuffle_epi8(low, pack);
        const __m256i packed_high = _mm256_shuffle_epi8(high, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed_low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(packed_low, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_castsi256_si128(packed_high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 36), _mm256_extracti128_si256(packed_high, 1));
        return has_all;
    }

    // The code points of the characters of three bytes at p, one after the other, as far as
    // their leads (E0..EF) go, up to ten, at code_points, and their count. Each is decoded
    // from its lead and the two bytes after it, unchecked: the caller knows them
    // well-formed. Five characters a lane, the second lane's from p + 15. Reads 31 bytes
    // at p, writes 13 entries at code_points.
    [[gnu::always_inline]] static unsigned three_byte_code_points(const std::uint8_t* p, std::uint16_t* code_points)
    {
        __m256i decoded;
        const unsigned count = decode_three_bytes(p, decoded);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(code_points), _mm256_castsi256_si128(decoded));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(code_points + 5), _mm256_extracti128_si256(decoded, 1));
        return count;
    }

    // Decodes the characters of three bytes at p as three_byte_code_points does, looks up
    // the entry of table for each code point and stores the low two bytes of each, one
    // after the other, at out. Returns how many of them, from the first, have an entry whose
    // `bits` are `wanted`, and puts their count in count. Only those have their bytes in
    // place; the output after them is no output. Reads 31 bytes at p, writes 26 at out.
    [[gnu::always_inline]] static unsigned put_three_byte_pairs(const std::uint8_t* p, const std::uint32_t* table,
                                                                std::uint32_t bits, std::uint32_t wanted,
                                                                std::uint8_t* out, unsigned& count)
    {
        static_assert(std::endian::native == std::endian::little);
        __m256i decoded;
        count = decode_three_bytes(p, decoded);
        // Every unit holds 16 bits, a code point or 0 past the five of a lane, so every
        // index is within the table and no lookup needs a mask.
        const auto* entries = reinterpret_cast<const int*>(table);
        const __m256i low = _mm256_i32gather_epi32(entries, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(decoded)), 4);
        const __m256i high = _mm256_i32gather_epi32(entries, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(decoded, 1)), 4);
        const __m256i bits_of = _mm256_set1_epi32(static_cast<int>(bits));
        const __m256i wanted_of = _mm256_set1_epi32(static_cast<int>(wanted));
        const auto passes = [&](__m256i e) {
            return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(e, bits_of), wanted_of)))) & 0x1F;
        };
        const auto passed = static_cast<unsigned>(std::countr_one(passes(low) | passes(high) << 5));
        // The low two bytes of each entry of a lane, then the first eight bytes of each lane
        // together: the five characters of a lane's units in the low ten bytes.
        const __m256i pack = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                              0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
        const auto packed = [&](__m256i e) {
            return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(e, pack), 0x08));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed(low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 10), packed(high));
        return std::min(passed, count);
    }

    // The decoding of three_byte_code_points: in each lane, 16-bit units 0..4 hold the code
    // points of its five characters, the others 0; returns their count.
    [[gnu::always_inline]] static unsigned decode_three_bytes(const std::uint8_t* p, __m256i& decoded)
    {
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 15)), 1);
        // In each 16-bit unit j < 5: the third and the second byte of character j, to be
        // weighed 1 and 64; and its lead in the high byte, whose low four bits a shift
        // by four leaves at the top.
        const __m256i lasts = _mm256_setr_epi8(2, 1, 5, 4, 8, 7, 11, 10, 14, 13, -1, -1, -1, -1, -1, -1,  //
                                               2, 1, 5, 4, 8, 7, 11, 10, 14, 13, -1, -1, -1, -1, -1, -1);
        const __m256i leads = _mm256_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1,  //
                                               -1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1);
        const __m256i six_bits = _mm256_and_si256(_mm256_shuffle_epi8(v, lasts), _mm256_set1_epi8(0x3F));
        const __m256i low_twelve = _mm256_maddubs_epi16(six_bits, _mm256_set1_epi16(0x4001));
        const __m256i high_four = _mm256_slli_epi16(_mm256_shuffle_epi8(v, leads), 4);
        decoded = _mm256_or_si256(low_twelve, high_four);
        // Where each lead would be: bytes 0, 3, .. 12 of each lane.
        constexpr std::uint32_t lead_places = 0x12491249;
        const auto is_lead = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xF0))), _mm256_set1_epi8(static_cast<char>(0xE0)))));
        const std::uint32_t not_lead = ~is_lead & lead_places;
        return static_cast<unsigned>(std::popcount(((not_lead & (0 - not_lead)) - 1) & lead_places));
    }

    // Looks up the entry of table for the pair at each byte of firsts in the 32 bytes at src,
    // read as a little-endian index, and stores the low three bytes of each, and each byte of
    // singles as it is, one after the other at out, in the order of the bytes; returns the
    // end. The other bytes are left out. False in has_all where an entry of a pair has not
    // all of `bits`. Reads 33 bytes at src and writes 64 at out.
    [[gnu::always_inline]] static std::uint8_t* put_singles_and_pairs(const std::uint8_t* src, mask singles,
                                                                     mask firsts, const std::uint32_t* table,
                                                                     std::uint32_t bits, std::uint8_t* out,
                                                                     bool& has_all)
    {
        const auto* entries = reinterpret_cast<const int*>(table);
        const __m256i v = load(src);
        const __m256i next = load(src + 1);
        // Bytes 2k and 2k+1 hold at most one first byte of a pair, so sixteen lookups do: each
        // by the two bytes from 2k, or from 2k+1 where that is the first. Bit 2k or 2k+1 of
        // firsts, moved to the top bit of its lane, the one the lookup and the choice read.
        const __m256i spread = _mm256_set1_epi32(static_cast<int>(firsts));
        const __m256i low_odd = _mm256_sllv_epi32(spread, _mm256_setr_epi32(30, 28, 26, 24, 22, 20, 18, 16));
        const __m256i high_odd = _mm256_sllv_epi32(spread, _mm256_setr_epi32(14, 12, 10, 8, 6, 4, 2, 0));
        const __m256i low_pairs = _mm256_or_si256(
            low_odd, _mm256_sllv_epi32(spread, _mm256_setr_epi32(31, 29, 27, 25, 23, 21, 19, 17)));
        const __m256i high_pairs =
            _mm256_or_si256(high_odd, _mm256_sllv_epi32(spread, _mm256_setr_epi32(15, 13, 11, 9, 7, 5, 3, 1)));
        // Where a pair's lookup is not made, the lane keeps its two bytes.
        const __m256i low_bytes = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v));
        const __m256i high_bytes = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1));
        const __m256i low_index = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(low_bytes),
                             _mm256_castsi256_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(next))),
                             _mm256_castsi256_ps(low_odd)));
        const __m256i high_index = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(high_bytes),
                             _mm256_castsi256_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(next, 1))),
                             _mm256_castsi256_ps(high_odd)));
        const __m256i low = _mm256_mask_i32gather_epi32(low_bytes, entries, low_index, low_pairs, 4);
        const __m256i high = _mm256_mask_i32gather_epi32(high_bytes, entries, high_index, high_pairs, 4);
        // The test of the bits, in the lanes of pairs only: all ones in the others.
        const __m256 ones = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        const __m256 low_tested = _mm256_blendv_ps(ones, _mm256_castsi256_ps(low), _mm256_castsi256_ps(low_pairs));
        const __m256 high_tested = _mm256_blendv_ps(ones, _mm256_castsi256_ps(high), _mm256_castsi256_ps(high_pairs));
        has_all &= _mm256_testc_si256(_mm256_castps_si256(_mm256_and_ps(low_tested, high_tested)),
                                      _mm256_set1_epi32(static_cast<int>(bits))) != 0;
        // The first byte of the two in the top byte, where a pair from the second leaves it.
        const __m256i top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const __m256i lanes[2] = {_mm256_blendv_epi8(low, _mm256_slli_epi32(low_bytes, 24), top),
                                  _mm256_blendv_epi8(high, _mm256_slli_epi32(high_bytes, 24), top)};
        // The rows of the four groups of four pairs of bytes, each in sixteen bits with the
        // row in bits 4..15: its offset in the table.
        constexpr std::uint64_t even = 0x55555555u;
        const std::uint64_t first_singles = _pext_u64(singles, even);
        const std::uint64_t second_bits = _pext_u64(singles >> 1 | firsts, even);
        const std::uint64_t pair_bits = _pext_u64(firsts | firsts >> 1, even);
        constexpr std::uint64_t slot_bit = 0x2490249024902490u;  // bits 4, 7, 10 and 13 of each
        const std::uint64_t offsets = _pdep_u64(first_singles, slot_bit) | _pdep_u64(second_bits, slot_bit << 1) |
                                      _pdep_u64(pair_bits, slot_bit << 2);
        const auto* rows = reinterpret_cast<const std::uint8_t*>(slot_packs.rows);
        const auto put = [&](__m128i four, unsigned group) {
            const auto offset = static_cast<std::uint16_t>(offsets >> (16 * group));
            const __m128i packed = _mm_shuffle_epi8(four, _mm_load_si128(reinterpret_cast<const __m128i*>(rows + offset)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
            out += rows[offset + 15];
        };
        put(_mm256_castsi256_si128(lanes[0]), 0);
        put(_mm256_extracti128_si256(lanes[0], 1), 1);
        put(_mm256_castsi256_si128(lanes[1]), 2);
        put(_mm256_extracti128_si256(lanes[1], 1), 3);
        return out;
    }

    // The bits of m at the bits of places, one after the other from bit 0: of 64 bits, the
    // masks of two blocks.
    [[gnu::always_inline]] static std::uint64_t pack_bits(std::uint64_t m, std::uint64_t places)
    {
        return _pext_u64(m, places);
    }

    // Bits 0, 1, ... of m at the bits of places, one after the other.
    [[gnu::always_inline]] static std::uint64_t spread_bits(std::uint64_t m, std::uint64_t places)
    {
        return _pdep_u64(m, places);
    }

    // Stores the bytes of v at the bits of keep one after the other at out; returns their
    // end. Writes 32 bytes at out at most, eight at a time: each eight packed by a shuffle
    // of its lane, a row of kept_bytes.
    [[gnu::always_inline]] static std::uint8_t* put_kept(reg v, mask keep, std::uint8_t* out)
    {
        const auto row = [keep](unsigned eight, unsigned half) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kept_bytes.rows[keep >> (8 * eight) & 0xFF] + 8 * half));
        };
        const auto half_rows = [&row](unsigned low) {
            return _mm_unpacklo_epi64(row(low, 0), row(low + 1, 1));
        };
        const reg packed = _mm256_shuffle_epi8(v, _mm256_setr_m128i(half_rows(0), half_rows(2)));
        const auto count = [keep](unsigned eight) { return std::popcount(keep >> (8 * eight) & 0xFFu); };
        const __m128i low = _mm256_castsi256_si128(packed);
        const __m128i high = _mm256_extracti128_si256(packed, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
        out += count(0);
        _mm_storeh_pd(reinterpret_cast<double*>(out), _mm_castsi128_pd(low));
        out += count(1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), high);
        out += count(2);
        _mm_storeh_pd(reinterpret_cast<double*>(out), _mm_castsi128_pd(high));
        return out + count(3);
    }

    // The bytes of v n back, with the last n bytes of before ahead of them.
    template <int n>
    [[gnu::always_inline]] static reg back(reg v, reg before)
    {
        return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 16 - n);
    }

    // The bytes of v one back within each two bytes from an even one: in pairs that start
    // at the even bytes, each first byte at its second.
    [[gnu::always_inline]] static reg first_at_second(reg v) { return _mm256_slli_epi16(v, 8); }

    // The bytes of v one back, with last before the first.
    [[gnu::always_inline]] static reg one_back(reg v, std::uint8_t last)
    {
        // The low half moved into the high lane, so that the shift carries byte 15 across.
        const reg low_up = _mm256_permute2x128_si256(v, v, 0x08);
        const reg shifted = _mm256_alignr_epi8(v, low_up, 15);
        return _mm256_or_si256(shifted, _mm256_inserti128_si256(_mm256_setzero_si256(), _mm_cvtsi32_si128(last), 0));
    }
};

}  // namespace avx2
}  // namespace tavrik
TAVRIK_AVX2_REGION_END
