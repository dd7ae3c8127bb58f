// Runs of plain ASCII: within a line eight bytes at a time, as the text between the
// characters that need decoding is mostly such runs; across whole blocks of ASCII lines
// 64 bytes at a time with SSE2, or AVX2 where the processor has it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "read/code_char.h"
#include "read/cpu_wide.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TAVRIK_SSE2 1
#endif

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

// Bytes that keep a line plain ASCII text, which is copied unchanged whatever the output:
// 0x20..0x7F, TAB, LF, SO and SI. CR and 0x1A are not among them: the line reader drops
// the one and stops at the other.
constexpr bool is_plain_text_byte(std::uint8_t b)
{
    return in_range(b, 0x20, 0x7F) || b == 0x09 || b == 0x0A || b == 0x0E || b == 0x0F;
}

#ifdef TAVRIK_SSE2
// 0xFF in each byte of v that is a plain text byte.
inline __m128i plain_text_bytes(__m128i v)
{
    // Signed compare: 0x20..0x7F are above 0x1F, 8-bit bytes are negative.
    const __m128i printable = _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F));
    const __m128i tab_or_lf =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x09)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A)));
    const __m128i so_or_si = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x0F));
    return _mm_or_si128(printable, _mm_or_si128(tab_or_lf, so_or_si));
}

inline __m128i load16(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// Moves lines_end past the last 0x0A of the step at `at` whose line ends lfs marks. Without
// a branch: whether a step holds one is a coin toss.
inline void keep_last_lf(std::size_t& lines_end, std::size_t at, std::uint64_t lfs)
{
    const std::size_t candidate = at + static_cast<std::size_t>(std::bit_width(lfs));
    lines_end = lfs != 0 ? candidate : lines_end;
}

#ifdef TAVRIK_WIDE_STEPS
namespace wide_scan {

#define TAVRIK_WIDE_SCAN [[gnu::always_inline, gnu::target(TAVRIK_WIDE_TARGET)]] inline

// The bytes of v below 0x20 or 8-bit (one signed compare) that are no line end.
TAVRIK_WIDE_SCAN __m256i suspects(__m256i v, __m256i is_lf)
{
    return _mm256_andnot_si256(is_lf, _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v));
}

// The line ends of a 64-byte step from its two halves.
TAVRIK_WIDE_SCAN std::uint64_t lf_bits(__m256i low_lf, __m256i high_lf)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low_lf))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high_lf))} << 32;
}

#undef TAVRIK_WIDE_SCAN

}  // namespace wide_scan

// Where the 64-byte steps of p[i..n) that hold only 0x20..0x7F and LF end, 32 bytes a
// compare; lines_end moves past the last 0x0A in them. The step there is for the exact
// test: it holds a byte that may or may not be plain text.
[[gnu::target(TAVRIK_WIDE_TARGET), gnu::noinline]] inline std::size_t plain_steps_wide(const std::uint8_t* p,
                                                                                     std::size_t i, std::size_t n,
                                                                                     std::size_t& lines_end)
{
    using namespace wide_scan;
    const __m256i lf = _mm256_set1_epi8(0x0A);
    const std::size_t start = i;
    // Two steps at a time while both are clean, as long runs of ASCII lines are the case.
    // The line ends are looked for once, afterwards, back from the stop: the last one is
    // near it.
    for (; i + 128 <= n; i += 128) {
        __m256i odd = _mm256_setzero_si256();
        for (int k = 0; k < 4; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32 * k));
            odd = _mm256_or_si256(odd, suspects(v, _mm256_cmpeq_epi8(v, lf)));
        }
        if (!_mm256_testz_si256(odd, odd))
            break;
    }
    for (; i + 64 <= n; i += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const __m256i odd =
            _mm256_or_si256(suspects(low, _mm256_cmpeq_epi8(low, lf)), suspects(high, _mm256_cmpeq_epi8(high, lf)));
        if (!_mm256_testz_si256(odd, odd))
            break;
    }
    for (std::size_t at = i; at > start; at -= 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at - 64));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at - 32));
        const std::uint64_t lfs = lf_bits(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
        if (lfs != 0) {
            keep_last_lf(lines_end, at - 64, lfs);
            break;
        }
    }
    return i;
}
#endif

struct plain_text_scan {
    std::size_t length;     // p[0..length) are plain text bytes, and p[length] is not (or n)
    std::size_t lines_end;  // just after the last 0x0A in p[0..length), or 0
    std::size_t next_lf;    // the first 0x0A after p[length] if the scan saw it, or no_lf
};

inline constexpr std::size_t no_lf = static_cast<std::size_t>(-1);

// Scans p[0..n) for its first byte that is not a plain text byte, 64 bytes a step with
// SSE2, as whole blocks of ASCII lines are the case to be fast for.
inline plain_text_scan scan_plain_text(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    std::size_t lines_end = 0;
#ifdef TAVRIK_SSE2
    const __m128i lf = _mm_set1_epi8(0x0A);
    const auto other_bits = [](__m128i v) { return ~static_cast<unsigned>(_mm_movemask_epi8(plain_text_bytes(v))) & 0xFFFFu; };
    const auto masks = [&](const std::uint8_t* at, std::uint64_t& other, std::uint64_t& lfs) {
        // Bytes below 0x20 or 8-bit (one signed compare), LF aside, are rare in ASCII
        // text: only when there are any are the 64 bytes tested byte by byte.
        bool suspects = false;
        lfs = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = load16(at + 16 * k);
            const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
            suspects |= _mm_movemask_epi8(_mm_andnot_si128(is_lf, _mm_cmpgt_epi8(_mm_set1_epi8(0x20), v))) != 0;
            lfs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(is_lf))} << (16 * k);
        }
        other = 0;
        if (suspects) {
            for (int k = 0; k < 4; ++k) {
                const __m128i v = load16(at + 16 * k);
                other |= std::uint64_t{other_bits(v)} << (16 * k);
            }
        }
    };
    // The scan's end at the first byte of `other` in the step at `at`, with the line ends
    // before it and the one after it within the step.
    const auto stop = [&](std::size_t at, std::uint64_t other, std::uint64_t lfs) -> plain_text_scan {
        const unsigned first = static_cast<unsigned>(std::countr_zero(other));
        keep_last_lf(lines_end, at, lfs & ((std::uint64_t{1} << first) - 1));
        const std::uint64_t lfs_after = lfs >> first;  // the line end, when it is near
        const std::size_t next_lf = lfs_after != 0 ? at + first + static_cast<std::size_t>(std::countr_zero(lfs_after)) : no_lf;
        return {at + first, lines_end, next_lf};
    };
    // A line of Japanese text mostly stops the scan within its first bytes: 16 bytes first.
    if (n >= 16) {
        const __m128i v = load16(p);
        const unsigned other = other_bits(v);
        if (other != 0)
            return stop(0, other, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
    }
    for (; i + 64 <= n; i += 64) {
#ifdef TAVRIK_WIDE_STEPS
        // After a first clean step, as runs of plain lines in Japanese text are mostly
        // short, the wide steps run until one holds a suspect byte, which this step tests.
        if (i != 0 && has_wide_blocks()) {
            i = plain_steps_wide(p, i, n, lines_end);
            if (i + 64 > n)
                break;
        }
#endif
        std::uint64_t other;
        std::uint64_t lfs;
        masks(p + i, other, lfs);
        if (other != 0)
            return stop(i, other, lfs);
        keep_last_lf(lines_end, i, lfs);
    }
#endif
    for (; i < n && is_plain_text_byte(p[i]); ++i)
        if (p[i] == 0x0A)
            lines_end = i + 1;
    return {i, lines_end, no_lf};
}

// The offset of the first 0x0A in p[0..n), or n. Lines are mostly short: looking at their
// bytes in place costs less than a call of memchr.
inline std::size_t find_line_end(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
#ifdef TAVRIK_SSE2
    const auto lf_bits = [p](std::size_t at) -> std::uint64_t {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(p + at), _mm_set1_epi8(0x0A))));
    };
    // The first 64 bytes at once, with no loop whose end would be a coin toss: most lines
    // end within them.
    if (n >= 64) {
        const std::uint64_t lfs = lf_bits(0) | lf_bits(16) << 16 | lf_bits(32) << 32 | lf_bits(48) << 48;
        if (lfs != 0)
            return static_cast<std::size_t>(std::countr_zero(lfs));
        i = 64;
    }
    for (; i + 16 <= n; i += 16) {
        const std::uint64_t lfs = lf_bits(i);
        if (lfs != 0)
            return i + static_cast<std::size_t>(std::countr_zero(lfs));
    }
#endif
    if (i == n)
        return n;  // memchr may not be given the null pointer of an empty view
    const void* lf = std::memchr(p + i, 0x0A, n - i);
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - p) : n;
}

}  // namespace tavrik
