// Runs of whole lines of Shift JIS, EUC-JP or JIS, converted 32 bytes a step with AVX2 across
// their line ends: where characters keep their length, a line end is one more byte that
// stays as it is, so short lines cost no step of their own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "detect/detect_code.h"
#include "normalize/normalize.h"
#include "read/ascii_run.h"
#include "read/code_char.h"
#include "read/cpu_wide.h"
#include "read/decode_sjis.h"
#include "write/wide_blocks.h"
#include "write/writers.h"

namespace tavrik {

// Whether convert_line_run, convert_jis_line_run for JIS input or convert_line_run_to_jis
// for JIS output serves lines read in `from` and written in `to`.
constexpr bool has_line_runs(text_code from, text_code to)
{
    const bool two_byte_codes = from == code_sjis || from == code_euc;
    return (two_byte_codes || from == code_jis) && (to == code_sjis || to == code_euc || (two_byte_codes && to == code_jis));
}

// Runs are given fewer input bytes than this, so that their extent packs into one word.
inline constexpr std::size_t max_run_input = std::size_t{1} << 26;

// How far a run went: its input bytes, and the output bytes it wrote for them; refused
// when it ended at a line it does not take, not at the end of its input; crlf when it
// ended at a CR LF, which only a run that drops CRs takes; next_code, the detector's answer
// for the line refused when the run has seen the item that decides it, else code_undecided.
// One word, so that it comes back in a register through every choice of run: a struct of
// fields went through the stack, where loads wider than the stores before them stalled at
// every switch of code.
class run_extent {
public:
    constexpr run_extent(std::size_t in, std::size_t out, bool refused, bool crlf = false,
                         text_code next_code = code_undecided)
        : word_(std::uint64_t{in} | std::uint64_t{out} << out_shift | std::uint64_t{refused} << refused_bit |
                std::uint64_t{crlf} << crlf_bit | static_cast<std::uint64_t>(next_code + 1) << code_shift)
    {
    }

    constexpr std::size_t in() const { return static_cast<std::size_t>(word_ & in_mask); }
    constexpr std::size_t out() const { return static_cast<std::size_t>(word_ >> out_shift & out_mask); }
    constexpr bool refused() const { return (word_ >> refused_bit & 1) != 0; }
    constexpr bool crlf() const { return (word_ >> crlf_bit & 1) != 0; }
    constexpr text_code next_code() const { return static_cast<text_code>(static_cast<int>(word_ >> code_shift) - 1); }

private:
    // in, below max_run_input; out, at most 4 times that and 32 more; then the flags.
    static constexpr unsigned out_shift = 26;
    static constexpr std::uint64_t in_mask = (std::uint64_t{1} << out_shift) - 1;
    static constexpr std::uint64_t out_mask = (std::uint64_t{1} << 29) - 1;
    static constexpr unsigned refused_bit = 55;
    static constexpr unsigned crlf_bit = 56;
    static constexpr unsigned code_shift = 57;  // the code plus 1, as code_undecided is -1
    std::uint64_t word_;
};

#ifdef TAVRIK_WIDE_STEPS
namespace line_runs {

#define TAVRIK_RUN [[gnu::always_inline, gnu::target(TAVRIK_WIDE_TARGET)]] inline

// The first bytes of the pairs in a block that settle a line as `from`, among its pairs
// that one or the other code allows: a lead only Shift JIS has, or a Shift JIS trail below
// 0x80; an EUC-JP lead that is no Shift JIS lead.
template <text_code from>
TAVRIK_RUN std::uint32_t deciders(__m256i v, __m256i next)
{
    using namespace wide_blocks;
    if constexpr (from == code_sjis)
        return bits_of(_mm256_or_si256(within(v, 0x81, 0x9F), _mm256_cmpgt_epi8(next, _mm256_set1_epi8(-1))));
    else  // among the pairs' first bytes, 0xA1..0xFE, those outside 0xE0..0xFC
        return ~bits_of(within(v, 0xE0, 0xFC));
}

// What is known of the line being converted: whether it has a pair that settles its code,
// and whether it has one that leaves it undecided.
struct line_pairs {
    bool settled = false;
    bool unsettled = false;
};

// Takes the line ends and the settling and unsettling pairs of the block at `at`, and
// moves line_start past each line end. False at the end of a line that has unsettling
// pairs only, which the detector leaves to the input assumption: line_start is its start.
TAVRIK_RUN bool take_lines(std::uint32_t lfs, std::uint32_t settling, std::uint32_t unsettling, std::size_t at,
                           std::size_t& line_start, line_pairs& line)
{
    while (lfs != 0) {
        const std::uint32_t through_lf = lfs ^ (lfs - 1);
        line.settled |= (settling & through_lf) != 0;
        line.unsettled |= (unsettling & through_lf) != 0;
        if (line.unsettled && !line.settled)
            return false;
        settling &= ~through_lf;
        unsettling &= ~through_lf;
        line_start = at + static_cast<std::size_t>(std::countr_zero(lfs)) + 1;
        line = {};
        lfs &= lfs - 1;
    }
    line.settled |= settling != 0;
    line.unsettled |= unsettling != 0;
    return true;
}

// The byte after the last line end of the block at `at`, lfs its line ends (not 0).
constexpr std::size_t after_last_line_end(std::size_t at, std::uint32_t lfs)
{
    return at + 32 - static_cast<std::size_t>(std::countl_zero(lfs));
}

// Whether the block v, with line_end_bytes its 0x0A bytes, holds only printable ASCII and
// line ends, which every run writes as they are.
TAVRIK_RUN bool plain_block(__m256i v, __m256i line_end_bytes)
{
    using namespace wide_blocks;
    return bits_of(_mm256_or_si256(within(v, 0x20, 0x7E), line_end_bytes)) == ~0u;
}

// Whether bytes holds a 0x0D or a 0x1A.
inline bool holds_rare_byte(std::string_view bytes)
{
    return bytes.find('\r') != std::string_view::npos || bytes.find('\x1A') != std::string_view::npos;
}

// All ones when b holds, else 0, as a value the compiler cannot see through: a choice made
// with it stays free of branches, which mispredict where the text decides it at random.
TAVRIK_RUN std::size_t all_if(bool b)
{
    std::size_t mask = std::size_t{0} - b;
    asm("" : "+r"(mask));
    return mask;
}

// value, or to where mask is all ones.
TAVRIK_RUN void choose(std::size_t& value, std::size_t to, std::size_t mask)
{
    value ^= (value ^ to) & mask;
}

// Moves line_start past the last of line_ends, the line ends of the block at `at`, if any:
// whether a block has one is a coin toss. Returns the mask of that choice.
TAVRIK_RUN std::size_t pass_line_ends(std::size_t& line_start, std::size_t at, std::uint32_t line_ends)
{
    const std::size_t moved = all_if(line_ends != 0);
    choose(line_start, at + static_cast<std::size_t>(std::bit_width(line_ends)), moved);
    return moved;
}

// Takes the line ends of the block at `at` and its pairs, as far as `within` marks, and
// moves line_start past the last line end. With settle, false at the end of a line whose
// pairs both codes allow, as take_lines.
template <text_code from>
TAVRIK_RUN bool follow_lines(__m256i v, __m256i next, const wide_blocks::wide_marks& marks, std::uint32_t line_ends,
                             std::uint32_t within, std::size_t at, bool settle, std::size_t& line_start,
                             line_pairs& line)
{
    if (!settle) {
        pass_line_ends(line_start, at, line_ends);
        return true;
    }
    // Whether each line has a pair that settles its code is known as it goes.
    const std::uint32_t firsts = wide_blocks::bits_of(marks.pairs) & ~static_cast<std::uint32_t>(marks.seconds) & within;
    const std::uint32_t settling = firsts & deciders<from>(v, next);
    const std::uint32_t unsettling = firsts & ~settling;
    if ((unsettling != 0) | line.unsettled)
        return take_lines(line_ends, settling, unsettling, at, line_start, line);
    // Only whether the last line has settled so far counts. Without a branch, as whether
    // the block has a line end is a coin toss: with none, after_last is 0.
    const auto after_last = static_cast<unsigned>(std::bit_width(line_ends));
    const bool settled_after = (std::uint64_t{settling} >> after_last) != 0;
    line.settled = settled_after | ((line_ends == 0) & line.settled);
    pass_line_ends(line_start, at, line_ends);
    return true;
}

// A half-width katakana of Shift JIS at p, with the sound mark after it where it takes it:
// read by the reader's own step, widened by the normalisation, and written as the two
// bytes of its full-width form in `to` (EUC-JP or Shift JIS); returns the bytes it spans.
template <text_code to>
inline std::size_t widen_sjis_kana(const std::uint8_t* p, std::uint8_t* out)
{
    code_char c{};
    const std::size_t spans = decode_sjis(p, c);
    widen_kana(c);
    const std::uint32_t pair = to == code_euc ? c.code | 0x8080 : jis_to_sjis_pair(c.code);
    out[0] = static_cast<std::uint8_t>(pair >> 8);
    out[1] = static_cast<std::uint8_t>(pair);
    return spans;
}

// The bits of a block below bit i, all 32 for i = 32.
constexpr std::uint32_t bits_below(unsigned i)
{
    return i >= 32 ? ~0u : (1u << i) - 1;
}

// The bytes of x equal to c.
TAVRIK_RUN std::uint32_t equal_bits(__m256i x, std::uint8_t c)
{
    return wide_blocks::bits_of(_mm256_cmpeq_epi8(x, wide_blocks::splat(c)));
}

#undef TAVRIK_RUN

}  // namespace line_runs

// Converts the whole lines at the start of in[0..n) that the detector reads in `from`, to
// out, which has room for 2 * n + 32 bytes; returns their size and that of their output,
// line ends included (both 0 when the first is no such line). The bytes written after that
// output are not output. Characters that keep their length go by blocks; once a line has
// a pair that settles its code, the rest of it from the first other character on goes
// through the fast path of the re-encoding loop. With settle, a line whose pairs both codes
// allow is left out: the detector reads it in the input assumption, which is not `from`.
// With crlf, the 0x0D of each CR LF is dropped inside the blocks; without, the run ends at
// the first CR LF, telling so.
template <text_code from, text_code to, bool crlf, bool settle>
[[gnu::target(TAVRIK_WIDE_TARGET), gnu::noinline]] run_extent convert_line_run(const std::uint8_t* in, std::size_t n,
                                                                             std::uint8_t* out)
{
    using namespace wide_blocks;
    std::size_t at = 0;
    std::size_t line_start = 0;
    std::ptrdiff_t shift = 0;       // where the output of in[at] lies, less at
    std::ptrdiff_t line_shift = 0;  // the same for line_start
    line_runs::line_pairs line;
    // The start of a line with a widened katakana, which the detector reads as `from`, and
    // where the output of that start lies, less the start.
    struct {
        std::size_t line = SIZE_MAX;
        std::ptrdiff_t shift = 0;
    } widened;
    bool refused = true;
    // A block, read again after each dropped CR. Only its first half is stored to; the rest,
    // read past it, is zeros, set by one store rather than a call of memset at every run.
    alignas(32) std::uint8_t converted_bytes[64];
    _mm256_store_si256(reinterpret_cast<__m256i*>(converted_bytes + 32), _mm256_setzero_si256());
    // What the detector reads the part of the line before a stop as (ASCII when it is empty),
    // kept so as not to read it twice.
    struct {
        std::size_t stop = SIZE_MAX;
        text_code code = code_undecided;
    } before_stop_read;
    text_code next_code = code_undecided;
    const auto line_extent = [&](bool has_refused, bool at_crlf = false) {
        const std::ptrdiff_t line_output =
            static_cast<std::ptrdiff_t>(line_start) +
            (crlf ? line_shift : line_start == widened.line ? widened.shift : shift);
        return run_extent(line_start, static_cast<std::size_t>(line_output), has_refused, at_crlf, next_code);
    };
    const auto read_before = [&](std::size_t stop) {
        if (before_stop_read.stop != stop) {
            before_stop_read.stop = stop;
            before_stop_read.code =
                stop == line_start ? code_ascii
                                   : detect_code_from({reinterpret_cast<const char*>(in + line_start), stop - line_start}, 0);
        }
        return before_stop_read.code;
    };
    using line_runs::bits_below;
    std::uint64_t carry = 0;
    std::uint8_t last = 0;  // the byte before the block
    for (;;) {
        // Blocks from a character start until a stop; the loop makes no call, so that its
        // constants stay in registers.
        std::size_t stop = n;
        std::uint32_t lfs_from_stop = 0;
        while (n - at >= 33) {
            std::uint8_t* const o = out + shift + static_cast<std::ptrdiff_t>(at);
            const __m256i v = load32(in + at);
            // Blocks of ASCII take the same steps as the rest: they come and go at random in
            // Japanese text, so a branch that let them skip the steps cost more than it saved.
            const __m256i next = load32(in + at + 1);
            const wide_marks marks = from == code_sjis ? sjis_marks(v, next, carry) : euc_marks(v, next, carry);
            const std::uint32_t lfs = line_runs::equal_bits(v, 0x0A);
            __m256i converted = v;
            if constexpr (from == code_sjis && to == code_euc)
                converted = sjis_to_euc(v, next, marks);
            else if constexpr (from == code_euc && to == code_sjis)
                converted = euc_to_sjis(v, one_back(v, last), marks);

            // A line end is no stop: it never falls inside a pair, as no trail is below 0x40.
            // Nor is the 0x0D of a CR LF, which the line reader drops: the bytes after it
            // are written one further back.
            std::uint32_t stops = marks.stops & ~lfs;
            std::uint32_t dropped = 0;
            if (crlf && stops != 0) {
                const std::uint32_t cr_lfs = line_runs::equal_bits(v, 0x0D) & line_runs::equal_bits(next, 0x0A);
                stops &= ~cr_lfs;
                dropped = cr_lfs & bits_below(static_cast<unsigned>(std::countr_zero(stops)));
            }
            const std::uint32_t before_stop = bits_below(static_cast<unsigned>(std::countr_zero(stops)));
            if (dropped == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), converted);
            } else {
                _mm256_store_si256(reinterpret_cast<__m256i*>(converted_bytes), converted);
                const std::uint32_t kept = ~dropped;
                for (std::uint32_t starts = kept & ~(kept << 1); starts != 0; starts &= starts - 1) {
                    const auto i = static_cast<unsigned>(std::countr_zero(starts));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i - std::popcount(dropped & bits_below(i))),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(converted_bytes + i)));
                }
            }
            const std::uint32_t line_ends = lfs & before_stop;
            const std::size_t line_start_before = line_start;
            const bool taken =
                line_runs::follow_lines<from>(v, next, marks, line_ends, before_stop, at, settle, line_start, line);
            if constexpr (crlf) {
                if (dropped == 0)
                    line_shift = line_start != line_start_before ? shift : line_shift;
                else if (line_start != line_start_before)
                    line_shift = shift - std::popcount(dropped & bits_below(static_cast<unsigned>(line_start - at)));
            }
            if (!taken)
                return line_extent(true);
            shift -= std::popcount(dropped);
            if (stops != 0) {
                const auto stop_bit = static_cast<unsigned>(std::countr_zero(stops));
                stop = at + stop_bit;
                lfs_from_stop = lfs >> stop_bit;
                break;
            }
            carry = marks.seconds >> 32;
            last = in[at + 31];
            at += 32;
        }
        if (stop == n) {
            refused = false;
            break;
        }
        if constexpr (from == code_sjis && !crlf) {
            // A half-width katakana in a line the detector reads as Shift JIS is widened where
            // it stands, with a sound mark after it; blocks go on from the next character.
            // Their bytes are read again, rather than the converted block from memory, where
            // a load across the store before it would wait for the store.
            if (in_range(in[stop], 0xA1, 0xDF) &&
                (settle ? line.settled : widened.line == line_start || read_before(stop) == from)) {
                if (widened.line != line_start) {
                    widened.line = line_start;
                    widened.shift = shift;
                }
                const std::size_t spans =
                    line_runs::widen_sjis_kana<to>(in + stop, out + shift + static_cast<std::ptrdiff_t>(stop));
                shift += 2 - static_cast<std::ptrdiff_t>(spans);
                at = stop + spans;
                carry = 0;
                last = in[at - 1];
                continue;
            }
        }
        if constexpr (!crlf) {
            if (in[stop] == 0x0D && in[stop + 1] == 0x0A)
                return line_extent(false, true);
        }
        // The detector reads the line in `from` only if the part before the stop has a pair
        // that settles it: what follows could settle it otherwise. When it has none, nothing
        // before the stop decides the line, as every pair of `from` that decides a line
        // decides it as `from`: the item at the stop may.
        if (settle ? !line.settled : read_before(stop) != from) {
            next_code = code_of_item(in + stop, n - stop);
            break;
        }
        // The rest of the line up to its 0x0A goes through the re-encoding loop, less a 0x0D
        // at its end; any other 0x0D or 0x1A the line reader has to see.
        const std::size_t lf = lfs_from_stop != 0 ? stop + static_cast<std::size_t>(std::countr_zero(lfs_from_stop))
                                                  : at + 32 + find_line_end(in + at + 32, n - at - 32);
        if (lf == n) {
            refused = false;
            break;
        }
        const std::size_t rest_end = in[lf - 1] == 0x0D ? lf - 1 : lf;
        const std::string_view rest(reinterpret_cast<const char*>(in + stop), rest_end - stop);
        if (line_runs::holds_rare_byte(rest)) {
            next_code = from;
            break;
        }
        std::uint8_t* end = out + shift + static_cast<std::ptrdiff_t>(stop);
        end = to == code_euc ? write_euc_at(end, rest, from) : write_sjis_at(end, rest, from);
        *end++ = 0x0A;
        at = line_start = lf + 1;
        shift = line_shift = (end - out) - static_cast<std::ptrdiff_t>(at);
        line = {};
        carry = 0;
        last = 0;
    }
    return line_extent(refused);
}

// Converts the whole lines at the start of in[0..n) that are JIS or ASCII and hold only
// printable ASCII, kanji pairs and the escapes ESC $ B, ESC $ @, ESC ( B and ESC ( J, to
// out, which has room for n + 32 bytes; returns their size and that of their output, as
// convert_line_run does. Such a line is JIS if it has an escape, since its first escape
// decides it, and ASCII otherwise, which reads as itself. Each stretch between escapes
// goes by blocks.
template <text_code to>
[[gnu::target(TAVRIK_WIDE_TARGET), gnu::noinline]] run_extent convert_jis_line_run(const std::uint8_t* in,
                                                                                 std::size_t n, std::uint8_t* out)
{
    using namespace wide_blocks;
    std::size_t at = 0;
    std::size_t line_start = 0;
    std::size_t line_out = 0;  // where the output of line_start lies
    std::ptrdiff_t shift = 0;  // where the output of in[at] lies, less at
    bool kanji = false;        // each line starts in ASCII
    bool refused = true;
    std::size_t escaped_line = SIZE_MAX;  // the start of the last line with an escape
    text_code next_code = code_undecided;
    // The code of the line refused at a stop: before it the line holds printable ASCII and
    // escapes, the first of which decides it; without one, the item at the stop may.
    const auto refused_code = [&](std::size_t stop) {
        return escaped_line == line_start ? code_jis : code_of_item(in + stop, n - stop);
    };
    for (;;) {
        std::uint8_t* const o = out + shift;
        std::size_t stop = n;
        while (n - at >= 33) {
            const __m256i v = load32(in + at);
            std::uint32_t stops;
            __m256i converted = v;
            if (kanji) {
                // Line ends and escapes stop it too: they may only come between pairs.
                const wide_marks marks = jis_kanji_marks(v);
                stops = marks.stops;
                const __m256i euc = _mm256_or_si256(v, splat(0x80));
                converted = to == code_euc ? euc : euc_to_sjis(euc, one_back(euc, 0), marks);
            } else {
                const std::uint32_t lfs = line_runs::equal_bits(v, 0x0A);
                stops = ~(bits_of(within(v, 0x20, 0x7E)) | lfs);
                const std::uint32_t line_ends = lfs & line_runs::bits_below(static_cast<unsigned>(std::countr_zero(stops)));
                const std::size_t moved = line_runs::pass_line_ends(line_start, at, line_ends);
                line_runs::choose(line_out, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line_start) + shift),
                                  moved);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + at), converted);
            if (stops != 0) {
                stop = at + static_cast<std::size_t>(std::countr_zero(stops));
                break;
            }
            at += 32;
        }
        if (stop + 2 >= n) {
            refused = false;
            break;
        }
        if (in[stop] == 0x1B) {  // the escapes of the two sets, which write nothing
            const std::uint8_t b1 = in[stop + 1];
            const std::uint8_t b2 = in[stop + 2];
            if (b1 == '$' && (b2 == 'B' || b2 == '@')) {
                kanji = true;
            } else if (b1 == '(' && (b2 == 'B' || b2 == 'J')) {
                kanji = false;
            } else {
                next_code = refused_code(stop);
                break;
            }
            escaped_line = line_start;
            at = stop + 3;
            shift -= 3;
        } else if ((in[stop] == 0x0A && kanji) || (in[stop] == 0x0D && in[stop + 1] == 0x0A)) {
            // A line ending in a kanji run ends the run there; the line reader drops the
            // 0x0D of a CR LF.
            o[stop] = 0x0A;
            at = line_start = stop + (in[stop] == 0x0D ? 2 : 1);
            line_out = static_cast<std::size_t>(o + stop + 1 - out);
            shift = static_cast<std::ptrdiff_t>(line_out) - static_cast<std::ptrdiff_t>(at);
            kanji = false;
        } else {
            next_code = refused_code(stop);
            break;
        }
    }
    return run_extent(line_start, line_out, refused, false, next_code);
}

// convert_line_run for JIS output: the lines it takes whose characters all keep their
// length, with ESC $ B before each kanji run and ESC ( B after it, or before the line end
// that closes it; a 0x0D just before a 0x0A is dropped. out has room for 4 * n + 32 bytes,
// an escape being written before one character at most.
template <text_code from, bool settle>
[[gnu::target(TAVRIK_WIDE_TARGET), gnu::noinline]] run_extent convert_line_run_to_jis(const std::uint8_t* in,
                                                                                    std::size_t n, std::uint8_t* out)
{
    using namespace wide_blocks;
    std::size_t at = 0;
    std::size_t line_start = 0;
    std::size_t line_out = 0;  // where the output of line_start lies
    std::ptrdiff_t shift = 0;  // where the output of in[at] lies, less at
    std::uint64_t carry = 0;
    std::uint32_t kanji = 0;   // 1 within a kanji run; each line starts in ASCII
    line_runs::line_pairs line;
    // A block, read again from each switch. Only its first half is stored to; the rest,
    // read past it, is zeros, set by one store rather than a call of memset at every run.
    alignas(32) std::uint8_t converted_bytes[64];
    _mm256_store_si256(reinterpret_cast<__m256i*>(converted_bytes + 32), _mm256_setzero_si256());
    const auto put_escape = [](std::uint8_t* p, bool to_kanji) {
        p[0] = 0x1B;
        p[1] = to_kanji ? '$' : '(';
        p[2] = 'B';
    };
    for (;;) {
        if (n - at < 33)
            return run_extent(line_start, line_out, false);
        const __m256i v = load32(in + at);
        // A block of printable ASCII and line ends that starts in ASCII goes as it is; one
        // that starts inside a pair starts in a kanji run.
        if (kanji == 0 && !line.unsettled) {
            const __m256i line_end_bytes = _mm256_cmpeq_epi8(v, splat(0x0A));
            if (line_runs::plain_block(v, line_end_bytes)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + shift + static_cast<std::ptrdiff_t>(at)), v);
                const std::uint32_t lfs = bits_of(line_end_bytes);
                if (lfs != 0) {
                    line_start = line_runs::after_last_line_end(at, lfs);
                    line_out = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line_start) + shift);
                    line.settled = false;
                }
                at += 32;
                continue;
            }
        }
        const __m256i next = load32(in + at + 1);
        const wide_marks marks = from == code_sjis ? sjis_marks(v, next, carry) : euc_marks(v, next, carry);
        const std::uint32_t lfs = line_runs::equal_bits(v, 0x0A);
        const std::uint32_t in_pairs = bits_of(marks.pairs) | static_cast<std::uint32_t>(marks.seconds);
        // Pairs as 7-bit JIS; ASCII stays as it is.
        const __m256i euc = from == code_sjis ? sjis_to_euc(v, next, marks) : v;
        const __m256i converted = _mm256_and_si256(euc, splat(0x7F));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + shift + static_cast<std::ptrdiff_t>(at)), converted);

        // The set switches where a byte is in a pair and the one before is not, or the other
        // way round; a line end in a kanji run is such a byte, as ESC ( B goes before it.
        const std::uint32_t stops = marks.stops & ~lfs;
        const auto length = static_cast<unsigned>(std::countr_zero(stops));  // 32 if none
        const std::uint32_t within_block = line_runs::bits_below(length);
        const std::uint32_t switches = (in_pairs ^ (in_pairs << 1 | kanji)) & within_block;
        // Where the output of in[at + i] lies, less at + i, for the i up to and after a switch.
        const auto shift_at = [&](std::size_t i) {
            const std::uint64_t before = (std::uint64_t{1} << i) - 1;
            return shift + 3 * std::popcount(switches & before);
        };
        if (switches != 0) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(converted_bytes), converted);
            std::ptrdiff_t switched = shift;
            for (std::uint32_t rest = switches; rest != 0; rest &= rest - 1) {
                const auto i = static_cast<unsigned>(std::countr_zero(rest));
                std::uint8_t* const p = out + switched + static_cast<std::ptrdiff_t>(at + i);
                put_escape(p, (in_pairs >> i & 1) != 0);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 3),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(converted_bytes + i)));
                switched += 3;
            }
        }

        const std::size_t line_start_before = line_start;
        const bool taken = line_runs::follow_lines<from>(v, next, marks, lfs & within_block, within_block, at, settle,
                                                         line_start, line);
        if (line_start != line_start_before)
            line_out = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line_start) + shift_at(line_start - at));
        if (!taken)
            return run_extent(line_start, line_out, true);
        if (length == 32) {
            kanji = in_pairs >> 31;
            shift = shift_at(32);
            carry = marks.seconds >> 32;
            at += 32;
            continue;
        }
        // A 0x0D just before the 0x0A, which the line reader drops, ends the line as it stands.
        const std::size_t end = at + length;
        if (in[end] != 0x0D || in[end + 1] != 0x0A || (settle && line.unsettled && !line.settled))
            return run_extent(line_start, line_out, true);
        std::uint8_t* p = out + shift_at(length) + static_cast<std::ptrdiff_t>(end);
        if (length == 0 ? kanji != 0 : (in_pairs >> (length - 1) & 1) != 0) {
            put_escape(p, false);
            p += 3;
        }
        *p++ = 0x0A;
        at = line_start = end + 2;
        line_out = static_cast<std::size_t>(p - out);
        shift = static_cast<std::ptrdiff_t>(line_out) - static_cast<std::ptrdiff_t>(at);
        carry = 0;
        kanji = 0;
        line = {};
    }
}

// The runs with settle known at run time; each form has a loop of its own.
template <text_code from, text_code to, bool crlf>
run_extent convert_line_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out, bool settle)
{
    return settle ? convert_line_run<from, to, crlf, true>(in, n, out)
                  : convert_line_run<from, to, crlf, false>(in, n, out);
}

template <text_code from>
run_extent convert_line_run_to_jis(const std::uint8_t* in, std::size_t n, std::uint8_t* out, bool settle)
{
    return settle ? convert_line_run_to_jis<from, true>(in, n, out) : convert_line_run_to_jis<from, false>(in, n, out);
}
#else
template <text_code from, text_code to, bool crlf>
run_extent convert_line_run(const std::uint8_t*, std::size_t, std::uint8_t*, bool)
{
    return run_extent(0, 0, false);
}

template <text_code to>
run_extent convert_jis_line_run(const std::uint8_t*, std::size_t, std::uint8_t*)
{
    return run_extent(0, 0, false);
}

template <text_code from>
run_extent convert_line_run_to_jis(const std::uint8_t*, std::size_t, std::uint8_t*, bool)
{
    return run_extent(0, 0, false);
}
#endif

}  // namespace tavrik
