// The text scans of the line reader: where plain ASCII lines end, where a line ends. 64
// bytes a step with SSE2, and with AVX2 steps where the level has them; bytes one at a
// time elsewhere.
//
// Rules restated here, and where each is stated:
//   the bytes that leave a line plain ASCII text, copied
//   unchanged whatever the output                      detect/detect_code.cpp, front/convert_line.h
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <cstring>

#include "core/code_char.h"
#include "core/named_bytes.h"
#include "fast/kernels.h"
#include "fast/line_rule.h"
#include "fast/vector/conditional_move.h"
#include "fast/vector/vec128.h"

namespace tavrik {

// Bytes that keep a line plain ASCII text, which is copied unchanged whatever the output:
// 0x20..0x7F, TAB, LF, SO and SI. CR and 0x1A are not among them: the line reader drops
// the one and stops at the other.
constexpr bool is_plain_text_byte(std::uint8_t b)
{
    return in_range(b, 0x20, 0x7F) || b == tab || b == line_feed || b == shift_out || b == shift_in;
}

#ifdef TAVRIK_SSE2
// 0xFF in each byte of v that is a plain text byte.
inline vec128::reg plain_text_bytes(vec128::reg v)
{
    using V = vec128;
    // Signed compare: 0x20..0x7F are above 0x1F, 8-bit bytes are negative.
    const V::reg printable = V::signed_above(v, 0x1F);
    const V::reg tab_or_lf = V::or_(V::equal(v, 0x09), V::equal(v, 0x0A));
    const V::reg so_or_si = V::equal(V::or_(v, V::splat(0x01)), 0x0F);
    return V::or_(printable, V::or_(tab_or_lf, so_or_si));
}
#endif

// Moves lines_end past the last 0x0A of the step at `at` whose line ends lfs marks. Without
// a branch: whether a step holds one is a coin toss.
inline void keep_last_lf(std::size_t& lines_end, std::size_t at, std::uint64_t lfs)
{
    const std::size_t candidate = at + width_of_bits(lfs);
    lines_end = lfs != 0 ? candidate : lines_end;
}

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
    using V = vec128;
    const V::reg lf = V::splat(0x0A);
    const auto other_bits = [](V::reg v) { return ~V::bits(plain_text_bytes(v)) & V::all; };
    const auto masks = [&](const std::uint8_t* at, std::uint64_t& other, std::uint64_t& lfs) {
        // Bytes below 0x20 or 8-bit (one signed compare), LF aside, are rare in ASCII
        // text: only when there are any are the 64 bytes tested byte by byte.
        bool suspects = false;
        lfs = 0;
        for (int k = 0; k < 4; ++k) {
            const V::reg v = V::load(at + 16 * k);
            const V::reg is_lf = V::equal(v, lf);
            suspects |= V::bits(V::and_not(is_lf, V::signed_below(v, 0x20))) != 0;
            lfs |= std::uint64_t{V::bits(is_lf)} << (16 * k);
        }
        other = 0;
        if (suspects) {
            for (int k = 0; k < 4; ++k) {
                const V::reg v = V::load(at + 16 * k);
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
        const V::reg v = V::load(p);
        const unsigned other = other_bits(v);
        if (other != 0)
            return stop(0, other, V::bits(V::equal(v, lf)));
    }
    for (; i + 64 <= n; i += 64) {
        // After a first clean step, as runs of plain lines in Japanese text are mostly
        // short, the wide steps run until one holds a suspect byte, which this step tests.
        if (i != 0 && active_kernels().plain_steps != nullptr) {
            i = active_kernels().plain_steps(p, i, n, lines_end);
            if (i + 64 > n)
                break;
        }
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
    const auto lf_bits = [p](std::size_t at) -> std::uint64_t { return vec128::bits(vec128::equal(vec128::load(p + at), 0x0A)); };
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
