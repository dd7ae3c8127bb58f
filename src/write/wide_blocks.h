// Thirty-two bytes a step with AVX2, where the processor has it: the same conversion as the
// 16-byte blocks, which go on with what is left of the run. Chosen at run time, so the
// program still runs on any x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "read/cpu_wide.h"
#include "write/pair_blocks.h"

namespace tavrik {

#ifdef TAVRIK_WIDE_STEPS
namespace wide_blocks {

#define TAVRIK_WIDE [[gnu::always_inline, gnu::target(TAVRIK_WIDE_TARGET)]] inline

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

// A loop of these steps holds more constants than there are registers. Built in place,
// each would cost three instructions in every step; read from the table through a pointer
// the compiler cannot see through, each is an operand of the instruction that uses it.
TAVRIK_WIDE __m256i splat(std::uint8_t b)
{
    const splat_table* table = &splats;  // the same for every constant, so held once
    asm("" : "+r"(table));
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(table->rows[b]));
}

TAVRIK_WIDE __m256i load32(const std::uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 0xFF in each byte of v within lo..hi, as unsigned bytes.
TAVRIK_WIDE __m256i within(__m256i v, std::uint8_t lo, std::uint8_t hi)
{
    const __m256i offset = _mm256_sub_epi8(v, splat(lo));
    return _mm256_cmpeq_epi8(_mm256_subs_epu8(offset, splat(static_cast<std::uint8_t>(hi - lo))), _mm256_setzero_si256());
}

TAVRIK_WIDE std::uint32_t bits_of(__m256i mask)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

// 0xFF in byte i of the result for each bit i of m: each byte of m spread over eight
// bytes, then one bit tested in each.
TAVRIK_WIDE __m256i bytes_of(std::uint32_t m)
{
    const __m256i spread = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(m)),
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

TAVRIK_WIDE __m256i select(__m256i mask, __m256i yes, __m256i no)
{
    return _mm256_blendv_epi8(no, yes, mask);
}

// As block_marks, for 32 bytes: seconds has bits 0..32.
struct wide_marks {
    std::uint64_t seconds;
    std::uint32_t stops;
    __m256i pairs;
};

// The same rules as sjis_marks. With `from`, the block is taken to start at that byte, which
// starts a character: the bytes before it are neither pairs nor stops.
TAVRIK_WIDE wide_marks sjis_marks(__m256i v, __m256i next, std::uint64_t carry, unsigned from = 0)
{
    const __m256i eight_bit = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
    const std::uint32_t kept = ~0u << from;
    const std::uint32_t high = bits_of(eight_bit) & kept;
    const std::uint64_t seconds = pair_blocks::pair_seconds<std::uint64_t>(high, carry);
    const auto firsts = static_cast<std::uint32_t>(high & ~seconds);
    const std::uint32_t plain = bits_of(within(v, 0x20, 0x7E));
    const std::uint32_t trail_next =
        bits_of(_mm256_andnot_si256(_mm256_cmpeq_epi8(next, splat(0x7F)), within(next, 0x40, 0xFC)));
    const std::uint32_t kept_leads = bits_of(_mm256_or_si256(within(v, 0x81, 0x9F), within(v, 0xE0, 0xEF)));
    const std::uint32_t stops = ((firsts & ~(kept_leads & trail_next)) | ~(high | plain)) & kept;
    return {seconds, stops, eight_bit};
}

// The same rules as euc_marks.
TAVRIK_WIDE wide_marks euc_marks(__m256i v, __m256i next, std::uint64_t carry)
{
    const __m256i high_bytes = within(v, 0xA1, 0xFE);
    const std::uint32_t high = bits_of(high_bytes);
    const std::uint64_t seconds = pair_blocks::pair_seconds<std::uint64_t>(high, carry);
    const auto firsts = static_cast<std::uint32_t>(high & ~seconds);
    const std::uint32_t plain = bits_of(within(v, 0x20, 0x7E));
    const std::uint32_t high_next = bits_of(within(next, 0xA1, 0xFE));
    const std::uint32_t stops = (firsts & ~high_next) | ~(high | plain);
    return {seconds, stops, high_bytes};
}

// The same rules as jis_kanji_marks.
TAVRIK_WIDE wide_marks jis_kanji_marks(__m256i v)
{
    const std::uint32_t other = ~bits_of(within(v, 0x21, 0x7E));
    return {0xAAAAAAAAu, (other | other >> 1) & 0x55555555u, _mm256_set1_epi8(-1)};
}

// The same arithmetic as pair_blocks::sjis_to_euc.
TAVRIK_WIDE __m256i sjis_to_euc(__m256i v, __m256i next, const wide_marks& marks)
{
    const __m256i even_row = within(v, 0x9F, 0xFC);
    const __m256i lead_base = select(within(v, 0x81, 0x9F), splat(0x9F), splat(0x1F));  // -0x61, -0xE1
    const __m256i lead = _mm256_sub_epi8(_mm256_add_epi8(_mm256_add_epi8(v, v), lead_base), within(next, 0x9F, 0xFC));
    const __m256i above_7f = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
    const __m256i trail = _mm256_sub_epi8(_mm256_add_epi8(_mm256_add_epi8(v, splat(0x61)), above_7f),
                                          _mm256_and_si256(even_row, splat(0x5E)));
    return select(bytes_of(static_cast<std::uint32_t>(marks.seconds)), trail, select(marks.pairs, lead, v));
}

// The same arithmetic as pair_blocks::euc_to_sjis.
TAVRIK_WIDE __m256i euc_to_sjis(__m256i v, __m256i before, const wide_marks& marks)
{
    const __m256i half = _mm256_and_si256(_mm256_srli_epi16(_mm256_sub_epi8(v, splat(0x81)), 1), splat(0x7F));
    const __m256i lead = _mm256_add_epi8(half, select(within(v, 0xA1, 0xDE), splat(0x71), splat(0xB1)));
    const __m256i odd_row = _mm256_cmpeq_epi8(_mm256_and_si256(before, splat(1)), splat(1));
    const __m256i odd_trail = _mm256_sub_epi8(_mm256_add_epi8(v, splat(0x9F)), within(v, 0xE0, 0xFE));
    const __m256i trail = select(odd_row, odd_trail, _mm256_sub_epi8(v, splat(2)));
    return select(bytes_of(static_cast<std::uint32_t>(marks.seconds)), trail, select(marks.pairs, lead, v));
}

// The bytes of v one back, with last before the first.
TAVRIK_WIDE __m256i one_back(__m256i v, std::uint8_t last)
{
    // The low half moved into the high lane, so that the shift carries byte 15 across.
    const __m256i low_up = _mm256_permute2x128_si256(v, v, 0x08);
    const __m256i shifted = _mm256_alignr_epi8(v, low_up, 15);
    return _mm256_or_si256(shifted, _mm256_inserti128_si256(_mm256_setzero_si256(), _mm_cvtsi32_si128(last), 0));
}

#undef TAVRIK_WIDE

}  // namespace wide_blocks

// convert_blocks, 32 bytes a step while 33 bytes of the line remain, then 16 bytes a step.
// Out of line, as only a function compiled for AVX2 may hold its instructions.
template <text_code from, text_code to>
[[gnu::target(TAVRIK_WIDE_TARGET), gnu::noinline]] void convert_wide_blocks(const std::uint8_t*& at_in,
                                                                          std::uint8_t*& at_out,
                                                                          const std::uint8_t* end)
{
    using namespace wide_blocks;
    const std::uint8_t* at = at_in;
    std::uint8_t* out = at_out;
    std::uint64_t carry = 0;
    std::uint8_t last = 0;  // the byte before the block
    while (end - at >= 33) {
        __m256i v = load32(at);
        const __m256i next = load32(at + 1);
        wide_marks marks{};
        if constexpr (from == code_sjis) {
            marks = sjis_marks(v, next, carry);
        } else if constexpr (from == code_euc) {
            marks = euc_marks(v, next, carry);
        } else {
            marks = jis_kanji_marks(v);
            v = _mm256_or_si256(v, splat(0x80));  // the EUC-JP bytes of the pairs
        }
        __m256i converted = v;
        if constexpr (from == code_sjis && to == code_euc)
            converted = sjis_to_euc(v, next, marks);
        else if constexpr (from != code_sjis && to == code_sjis)
            converted = euc_to_sjis(v, one_back(v, last), marks);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), converted);
        if (marks.stops != 0) {
            const auto done = static_cast<std::size_t>(std::countr_zero(marks.stops));
            at_in = at + done;
            at_out = out + done;
            return;
        }
        carry = marks.seconds >> 32;
        last = at[31];
        at += 32;
        out += 32;
    }
    // Ended inside a pair: its lead goes on from here, in 16-byte blocks.
    at -= carry;
    out -= carry;
    convert_blocks<from, to>(at, out, end);
    at_in = at;
    at_out = out;
}
#else
template <text_code from, text_code to>
void convert_wide_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*)
{
}
#endif

}  // namespace tavrik
