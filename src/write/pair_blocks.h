// Sixteen bytes a step where every character keeps its length: printable ASCII and kanji
// pairs of Shift JIS, EUC-JP or a JIS kanji run, written as Shift JIS or EUC-JP. Each byte
// is converted on its own, so no step waits for the one before it to know where it starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "read/ascii_run.h"

namespace tavrik {

#ifdef TAVRIK_SSE2
namespace pair_blocks {

inline __m128i splat(std::uint8_t b)
{
    return _mm_set1_epi8(static_cast<char>(b));
}

// 0xFF in each byte of v within lo..hi, as unsigned bytes.
inline __m128i within(__m128i v, std::uint8_t lo, std::uint8_t hi)
{
    const __m128i offset = _mm_sub_epi8(v, splat(lo));
    return _mm_cmpeq_epi8(_mm_subs_epu8(offset, splat(static_cast<std::uint8_t>(hi - lo))), _mm_setzero_si128());
}

inline unsigned bits_of(__m128i mask)
{
    return static_cast<unsigned>(_mm_movemask_epi8(mask));
}

// 0xFF in byte i of the result for each bit i of m (bits 0..15): each byte of m spread over
// eight bytes, then one bit tested in each.
inline __m128i bytes_of(unsigned m)
{
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(m));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);
    const __m128i bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Where each byte of `firsts` takes the next byte as its partner, in a block that starts at
// a character: the partners, bits 1..16. Within a run of such bytes they pair off from the
// run's start, so the partners are every second byte of the run and the byte after a run of
// odd length; the sum carries each run that starts on an odd bit to its end.
// Bits is wide enough for one bit more than the block has bytes.
template <typename Bits>
constexpr Bits partners(Bits firsts)
{
    constexpr Bits even = static_cast<Bits>(0x5555555555555555u);
    const Bits follows = firsts << 1;
    const Bits odd_starts = firsts & ~even & ~follows;
    const Bits even_started = odd_starts + firsts;
    return (even ^ even_started << 1) & follows;
}

// Where the characters of a block lie: the second bytes of its pairs (also at bit 16, the
// byte after the block) and a stop at the first byte of each character this file does not
// convert. carry is 1 when byte 0 is the second byte of a pair. The first bytes are the
// bytes of `pairs` that are no seconds, so only the seconds go from bits to bytes.
struct block_marks {
    unsigned seconds;
    unsigned stops;
    __m128i pairs;  // 0xFF in each byte of a pair, and perhaps in bytes after a stop
};

// The seconds of a block whose bytes of `first_range` take the next byte as their partner.
template <typename Bits>
constexpr Bits pair_seconds(Bits first_range, Bits carry)
{
    return partners(first_range & ~carry) | carry;
}

// Shift JIS: pairs of rows 0x21..0x7E (leads 0x81..0x9F, 0xE0..0xEF), which no
// normalisation changes, and printable ASCII; next holds the bytes one further on. Pairs
// start at the 8-bit bytes: up to the first stop a run of them pairs off from its start as
// a run of lead bytes would, since an 8-bit byte where a lead should be that is none is a
// stop.
inline block_marks sjis_marks(__m128i v, __m128i next, unsigned carry)
{
    const __m128i eight_bit = _mm_cmplt_epi8(v, _mm_setzero_si128());
    const unsigned high = bits_of(eight_bit);
    const unsigned seconds = pair_seconds(high, carry);
    const unsigned firsts = high & ~seconds;
    const unsigned plain = bits_of(within(v, 0x20, 0x7E));
    const unsigned trail_next = bits_of(_mm_andnot_si128(_mm_cmpeq_epi8(next, splat(0x7F)), within(next, 0x40, 0xFC)));
    const unsigned kept_leads = bits_of(_mm_or_si128(within(v, 0x81, 0x9F), within(v, 0xE0, 0xEF)));
    // A lead of a higher row or without its trail, any other byte that is not ASCII.
    const unsigned stops = (firsts & ~(kept_leads & trail_next)) | (~(high | plain) & 0xFFFFu);
    return {seconds, stops, eight_bit};
}

// EUC-JP: pairs of 0xA1..0xFE, which pair off from the start of a run of such bytes, and
// printable ASCII; next holds the bytes one further on.
inline block_marks euc_marks(__m128i v, __m128i next, unsigned carry)
{
    const __m128i high_bytes = within(v, 0xA1, 0xFE);
    const unsigned high = bits_of(high_bytes);
    const unsigned seconds = pair_seconds(high, carry);
    const unsigned firsts = high & ~seconds;
    const unsigned plain = bits_of(within(v, 0x20, 0x7E));
    const unsigned high_next = bits_of(within(next, 0xA1, 0xFE));
    const unsigned stops = (firsts & ~high_next) | (~(high | plain) & 0xFFFFu);
    return {seconds, stops, high_bytes};
}

// A JIS kanji run: pairs of 0x21..0x7E, which never cross the block end; a stop at the
// pair that holds another byte.
inline block_marks jis_kanji_marks(__m128i v)
{
    const unsigned other = ~bits_of(within(v, 0x21, 0x7E)) & 0xFFFFu;
    return {0xAAAAu, (other | other >> 1) & 0x5555u, _mm_set1_epi8(-1)};
}

// Shift JIS pairs to EUC-JP; next holds the bytes one further on. Other bytes unchanged.
inline __m128i sjis_to_euc(__m128i v, __m128i next, const block_marks& marks)
{
    // Trails 0x9F and up are of the even row of the lead; 0x7F is no trail.
    const __m128i even_row = within(v, 0x9F, 0xFC);
    const __m128i lead_base = select(within(v, 0x81, 0x9F), splat(0x9F), splat(0x1F));  // -0x61, -0xE1
    const __m128i lead = _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(v, v), lead_base), within(next, 0x9F, 0xFC));
    const __m128i above_7f = _mm_cmplt_epi8(v, _mm_setzero_si128());
    const __m128i trail = _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(v, splat(0x61)), above_7f),
                                       _mm_and_si128(even_row, splat(0x5E)));
    return select(bytes_of(marks.seconds & 0xFFFFu), trail, select(marks.pairs, lead, v));
}

// EUC-JP pairs to Shift JIS; before holds the bytes one back. Other bytes unchanged.
inline __m128i euc_to_sjis(__m128i v, __m128i before, const block_marks& marks)
{
    // Two rows to a lead: rows 0x21..0x5E from 0x81, rows 0x5F.. from 0xE0.
    const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_sub_epi8(v, splat(0x81)), 1), splat(0x7F));
    const __m128i lead = _mm_add_epi8(half, select(within(v, 0xA1, 0xDE), splat(0x71), splat(0xB1)));
    // The trail follows the row's parity: odd rows skip 0x7F, even rows start at 0x9F.
    const __m128i odd_row = _mm_cmpeq_epi8(_mm_and_si128(before, splat(1)), splat(1));
    const __m128i odd_trail = _mm_sub_epi8(_mm_add_epi8(v, splat(0x9F)), within(v, 0xE0, 0xFE));
    const __m128i trail = select(odd_row, odd_trail, _mm_sub_epi8(v, splat(2)));
    return select(bytes_of(marks.seconds & 0xFFFFu), trail, select(marks.pairs, lead, v));
}

}  // namespace pair_blocks

// Whether convert_blocks serves a reader in code `from` and a writer in code `to`.
constexpr bool has_pair_blocks(text_code from, text_code to)
{
    return (to == code_sjis || to == code_euc) && (from == code_sjis || from == code_euc || from == code_jis);
}

// Converts from at, 16 bytes a step, the characters that keep their length, while 17 bytes
// of the line remain, and moves at and out past them; each step writes 16 bytes at out. It
// stops at a character start. For JIS input the reader is in a kanji run.
template <text_code from, text_code to>
[[gnu::always_inline]] inline void convert_blocks(const std::uint8_t*& at_in, std::uint8_t*& at_out, const std::uint8_t* end)
{
    using namespace pair_blocks;
    const std::uint8_t* at = at_in;
    std::uint8_t* out = at_out;
    unsigned carry = 0;
    std::uint8_t last = 0;  // the byte before the block
    while (end - at >= 17) {
        __m128i v = load16(at);
        const __m128i next = load16(at + 1);
        block_marks marks{};
        if constexpr (from == code_sjis) {
            marks = sjis_marks(v, next, carry);
        } else if constexpr (from == code_euc) {
            marks = euc_marks(v, next, carry);
        } else {
            marks = jis_kanji_marks(v);
            v = _mm_or_si128(v, splat(0x80));  // the EUC-JP bytes of the pairs
        }
        __m128i converted = v;
        if constexpr (from == code_sjis && to == code_euc)
            converted = sjis_to_euc(v, next, marks);
        else if constexpr (from != code_sjis && to == code_sjis)
            converted = euc_to_sjis(v, _mm_or_si128(_mm_slli_si128(v, 1), _mm_cvtsi32_si128(last)), marks);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), converted);
        if (marks.stops != 0) {
            const auto done = static_cast<std::size_t>(std::countr_zero(marks.stops));
            at_in = at + done;
            at_out = out + done;
            return;
        }
        carry = marks.seconds >> 16;
        last = at[15];
        at += 16;
        out += 16;
    }
    // Ended inside a pair: its lead goes on from here.
    at_in = at - carry;
    at_out = out - carry;
}
#else
constexpr bool has_pair_blocks(text_code, text_code)
{
    return false;
}

template <text_code from, text_code to>
void convert_blocks(const std::uint8_t*&, std::uint8_t*&, const std::uint8_t*)
{
}
#endif

}  // namespace tavrik
