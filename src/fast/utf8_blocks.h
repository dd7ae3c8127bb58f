// Runs of UTF-8 lines a block of V::bytes a step, well-formed UTF-8 checked as
// utf8_check.h does. Included by the vector levels' files, inside their namespace, after
// V, utf8_lines.h and utf8_check.h.
//
// Rules restated here, and where each is stated:
//   which lines are UTF-8: a well-formed line with a
//   sequence of three or four bytes, unless an escape
//   or control decides it first                        detect/detect_code.cpp
//   a UTF-8 line without half-width katakana goes out
//   as UTF-8 as it came in                             copy/utf8_copy.h

#include "fast/checked_utf8_line.h"

// What the blocks show of a line: bytes that leave it to the detector (bytes that break
// UTF-8, controls other than TAB, which may decide it or the line reader must see), a
// lead of three or four bytes, a half-width katakana (or EF BD, EF BE), an 8-bit byte.
inline constexpr std::uint32_t read_alone = 1;
inline constexpr std::uint32_t long_lead = 2;
inline constexpr std::uint32_t kana_lead = 4;
inline constexpr std::uint32_t some_8_bit = 8;

#include "fast/narrow_utf8_blocks.h"

// A block as the runs of UTF-8 lines see it, `before` the block before.
struct utf8_block {
    V::reg v;
    V::reg prev1;       // its bytes one back
    V::reg errors;      // not zero where a byte breaks UTF-8
    V::reg line_ends;
    V::reg controls;    // controls other than TAB and LF
    V::reg kana_bytes;  // the second byte of EF BD, EF BE
};

[[gnu::always_inline]] inline utf8_block read_utf8_block(const std::uint8_t* p, V::reg before, const utf8_checker<V>& check)
{
    utf8_block b;
    b.v = V::load(p);
    b.prev1 = V::back<1>(b.v, before);
    b.errors = check.errors(b.v, before, b.prev1);
    b.line_ends = V::equal(b.v, line_feed);
    b.controls = V::and_not(V::or_(b.line_ends, V::equal(b.v, tab)), V::within(b.v, 0x00, 0x1F));
    b.kana_bytes = V::and_(V::equal(b.prev1, 0xEF), V::within(b.v, 0xBD, 0xBE));
    return b;
}

// What each byte of a block shows of its line, a bit per byte for each of the flags above.
struct utf8_block_shows {
    V::mask alone;
    V::mask longs;
    V::mask kanas;
    V::mask highs;

    explicit utf8_block_shows(const utf8_block& b)
        : alone(~V::bits(V::equal(b.errors, V::zero())) | V::bits(b.controls)),
          longs(V::bits(V::at_least(b.v, first_long_utf8_lead))),
          kanas(V::bits(b.kana_bytes)),
          highs(V::bits(b.v))
    {
    }

    // The flags of the bytes that `among` marks.
    std::uint32_t of(V::mask among) const
    {
        return ((alone & among) != 0 ? read_alone : 0) | ((longs & among) != 0 ? long_lead : 0) |
               ((kanas & among) != 0 ? kana_lead : 0) | ((highs & among) != 0 ? some_8_bit : 0);
    }
};

// Sorts the lines that end in the block at `at`: take(lf, shown) at each of its line ends in
// turn, lf the end and shown what the blocks have shown of that line, line holding what
// came before the block; false from take stops the sorting, and then this is false. After
// the last end, line holds what the rest of the block shows.
template <typename Take>
[[gnu::always_inline]] inline bool sort_lines(const utf8_block& block, std::size_t at, std::uint32_t& line, Take take)
{
    const utf8_block_shows shows(block);
    V::mask ends = V::bits(block.line_ends);
    V::mask left = V::all;  // the bits of the block after the line ends taken
    for (; ends != 0; ends &= ends - 1) {
        const V::mask through_lf = left & (ends ^ (ends - 1));
        left &= ~through_lf;
        const std::uint32_t shown = line | shows.of(through_lf);
        line = 0;
        if (!take(at + static_cast<std::size_t>(std::countr_zero(ends)), shown))
            return false;
    }
    line |= shows.of(left);
    return true;
}

namespace line_runs {

// The blocks of a run of UTF-8 lines from the start of the input on, a block a step, which
// moves p past the lines they take: the blocks check UTF-8 across the line ends, at which a
// line is sorted by what they showed of it. A well-formed line with a long lead and none of
// the bytes that may decide it otherwise is UTF-8, as the detector would find; one without
// 8-bit bytes is ASCII. Written as UTF-8 those go out as they are, but for half-width
// katakana, in spans of many lines; any other line is read by the detector (take_utf8_line,
// which sets next_code where it refuses the line).
template <text_code to>
[[gnu::always_inline]] inline block_end take_utf8_blocks(const run_io& io, run_position& p, text_code& next_code,
                                                        line_context& context)
{
    const std::uint8_t* const in = io.in;
    const std::size_t n = io.n;
    std::uint8_t* const out = io.out;
    const std::size_t room = run_room(to, n);
    const utf8_checker<V> check;
    V::reg before = V::zero();  // the line start before the first block: ASCII before it
    std::size_t at = 0;
    std::size_t line_start = 0;
    std::size_t written = 0;
    std::size_t copied_from = 0;  // the lines from here to line_start go out as they are
    std::uint32_t line = 0;       // what the blocks have shown of the line so far
    // The lines the blocks checked and those of ASCII go in spans of lines, converted as
    // one. Shift JIS and EUC-JP write any such line within less room than a run has for it;
    // JIS may not, where a long line comes near the end: a span takes a line where it fits
    // even if each byte before wrote the most a run's byte may write.
    constexpr bool spans_convert = to != code_utf8;
    const auto span_fits = [&](std::size_t through) { return written + output_room(to, through - copied_from) <= room; };
    const std::uint32_t* table = nullptr;  // the code point table, from the first UTF-8 line on
    const auto code_points = [&] {
        if (table == nullptr)
            table = code_point_table<checked_line_writer<to>>();
        return table;
    };
    const auto flush = [&] {
        if constexpr (spans_convert) {
            if (line_start != copied_from)
                written = static_cast<std::size_t>(put_checked_utf8_lines<checked_line_writer<to>>(
                                                       out + written, in + copied_from, in + line_start, in + n, code_points()) -
                                                   out);
        } else {
            std::memcpy(out + written, in + copied_from, line_start - copied_from);
            written += line_start - copied_from;
        }
        copied_from = line_start;
    };
    block_end stopped = block_end::full;  // how take_line ended the run
    // Takes the line that ends at lf, of which the blocks have shown `shown`.
    const auto take_line = [&](std::size_t lf, std::uint32_t shown) {
        const bool utf8 = (shown & (read_alone | long_lead | some_8_bit)) == (long_lead | some_8_bit);
        const bool ascii = (shown & (read_alone | some_8_bit)) == 0;
        if (ascii || (utf8 && (spans_convert || (shown & kana_lead) == 0))) {
            if constexpr (to == code_jis) {
                if (!span_fits(lf)) {
                    flush();
                    if (utf8 && written + output_room(to, lf - line_start) > room)
                        return false;
                }
            }
            context.after_utf8 |= utf8;  // a line the blocks find UTF-8 is no ambiguous one
            line_start = lf + 1;
            return true;
        }
        flush();
        if (utf8) {
            if (written + output_room(to, lf - line_start) > room)
                return false;
            const std::string_view text(reinterpret_cast<const char*>(in + line_start), lf - line_start);
            std::uint8_t* const end = write_line(out + written, text, code_utf8, to);
            *end = line_feed;
            written = static_cast<std::size_t>(end + 1 - out);
            context.after_utf8 = true;
        } else {
            const utf8_line_taken taken =
                take_utf8_line<to>(in, line_start, lf, out, written, room, next_code, context, io.forced);
            if (taken != utf8_line_taken::taken) {
                stopped = taken == utf8_line_taken::refused ? block_end::refused : block_end::full;
                return false;
            }
        }
        line_start = copied_from = lf + 1;
        return true;
    };
    std::size_t narrow_at = 0;  // where the blocks of the narrower text may be tried again
    while (n - at >= V::bytes) {
        if constexpr (spans_convert) {
            // Mostly the blocks hold the narrower text only, whose lines go in the span as
            // they are: those take no step of their own. After another block, two go by the
            // steps below before the narrower text is tried again. For JIS they end where
            // the span would not fit: the end of each block passed is below narrow_n.
            std::size_t narrow_n = n;
            if constexpr (to == code_jis) {
                if (at >= narrow_at && !span_fits(at + V::bytes))
                    flush();
                narrow_n = std::min(n, copied_from + (room - written) / max_growth(to));
            }
            if (at >= narrow_at && (line & (read_alone | kana_lead)) == 0 && narrow_n > at + V::bytes) {
                const std::size_t from = at;
                const std::size_t start_before = line_start;
                const bool line_8_bit = (line & some_8_bit) != 0;
                at = pass_narrow_blocks(in, narrow_n, at, before, line_start, line, [](const std::uint8_t*, V::reg) {});
                // A line that ended among them with 8-bit bytes is UTF-8, none ambiguous.
                if (line_start != start_before && !context.after_utf8)
                    context.after_utf8 = line_8_bit || has_8_bit(in + from, line_start - from);
                narrow_at = at + 2 * V::bytes;
                if (n - at < V::bytes)
                    break;
            }
        }
        const utf8_block block = read_utf8_block(in + at, before, check);
        const V::reg v = block.v;
        const V::mask highs = V::bits(v);
        before = v;
        if constexpr (to == code_utf8 || spans_convert) {
            // Mostly every line that ends in the block goes out as it is: none of its bytes
            // leaves it to the detector, none is a half-width katakana, and none is a lead
            // of two bytes, so a line with 8-bit bytes has a long lead, here or before the
            // block. Such a block takes no step per line.
            const bool line_so_far_plain =
                (line & (read_alone | kana_lead)) == 0 && (line & (some_8_bit | long_lead)) != some_8_bit;
            const V::reg unusual = V::or_(V::or_(block.controls, block.kana_bytes), V::within(v, 0xC0, 0xDF));
            bool fits = true;
            if constexpr (to == code_jis) {
                if (!span_fits(at + V::bytes))
                    flush();
                fits = span_fits(at + V::bytes);
            }
            if (line_so_far_plain && !V::any(V::or_(block.errors, unusual)) && fits) {
                // Whether a block has a line end is a coin toss on short lines: no branch
                // on it.
                const V::mask ends = V::bits(block.line_ends);
                const unsigned last_end = width_of_bits(ends);  // 0 without one
                // Its lines with 8-bit bytes have a long lead: UTF-8, none ambiguous.
                context.after_utf8 |= (ends != 0) & (((line & some_8_bit) != 0) | ((highs & bits_below(last_end)) != 0));
                pass_line_ends(line_start, at, ends);
                line = ends != 0 ? 0 : line;
                line = (V::seconds{highs} >> last_end) != 0 ? some_8_bit | long_lead : line;
                at += V::bytes;
                continue;
            }
        }
        if (!sort_lines(block, at, line, take_line)) {
            p.line_start = line_start;
            p.line_shift = static_cast<std::ptrdiff_t>(written) - static_cast<std::ptrdiff_t>(line_start);
            return stopped;
        }
        at += V::bytes;
    }
    flush();
    p.line_start = line_start;
    p.line_shift = static_cast<std::ptrdiff_t>(written) - static_cast<std::ptrdiff_t>(line_start);
    return block_end::input_end;
}

}  // namespace line_runs

// The size of the whole lines at the start of in[0..n) that UTF-8 output writes as they came
// in, found with the blocks' checks: lines of ASCII, and well-formed lines with a long lead,
// none of the bytes that leave a line to the detector and no half-width katakana. Each block
// is stored to out as it is checked, so the lines go out as they were read, and cost no
// copy of their own. It ends before the first other line, and may leave lines in the last
// block, where the run of UTF-8 lines goes on.
[[gnu::noinline]] inline std::size_t same_utf8_lines(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    const utf8_checker<V> check;
    V::reg before = V::zero();
    std::size_t at = 0;
    std::size_t line_start = 0;
    std::uint32_t line = 0;  // what the blocks have shown of the line so far
    for (;;) {
        // Mostly a block holds the narrower text only: then, unless the line so far has a
        // lead of two bytes and no long lead, each line that ends in it goes out as it is.
        at = pass_narrow_blocks(in, n, at, before, line_start, line,
                                [&](const std::uint8_t* p, V::reg v) { V::store(out + (p - in), v); });
        // Else a block at a time, each line sorted at its line end, up to the end of the block
        // after the one that had another byte.
        const std::size_t slow_to = std::min(at + 2 * V::bytes, n);
        for (; at < slow_to && n - at >= V::bytes; at += V::bytes) {
            const utf8_block block = read_utf8_block(in + at, before, check);
            V::store(out + at, block.v);
            before = block.v;
            const auto pass_line = [&](std::size_t lf, std::uint32_t shown) {
                if ((shown & (read_alone | kana_lead)) != 0 || (shown & (some_8_bit | long_lead)) == some_8_bit)
                    return false;
                line_start = lf + 1;
                return true;
            };
            if (!sort_lines(block, at, line, pass_line) || (line & (read_alone | kana_lead)) != 0)
                return line_start;
        }
        if (n - at < V::bytes)
            return line_start;
    }
}

