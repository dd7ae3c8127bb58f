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
    while (n - at >= V::bytes) {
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

namespace same_lines {

// A narrower text than UTF-8 that the blocks check in fewer steps: ASCII without controls
// but TAB and LF, and sequences of three bytes with a lead of E1..EC, EE or EF, which have
// no overlong form and no surrogate. A line of it with 8-bit bytes has a long lead, so it
// goes out as it is, unless it has half-width katakana. Any other byte sends a block to the
// full checks. Bits of the two tables below, by a byte's high and low nibble: a byte is
// outside where both give a bit.
inline constexpr std::uint8_t by_high_only = 1 << 0;  // C0..DF, F0..FF
inline constexpr std::uint8_t e0_ed = 1 << 1;         // E0, ED
inline constexpr std::uint8_t control_1 = 1 << 2;     // 0x10..0x1F
inline constexpr std::uint8_t control_0 = 1 << 3;     // 0x00..0x0F but TAB, LF

alignas(16) inline constexpr std::uint8_t outside_high[16] = {
    control_0, control_1, 0, 0, 0, 0, 0, 0,        // 0_______, 1_______; ASCII
    0, 0, 0, 0,                                    // 10______: continuations
    by_high_only, by_high_only, e0_ed, by_high_only,  // 110_____, 1110____, 1111____
};
alignas(16) inline constexpr std::uint8_t outside_low[16] = {
    by_high_only | control_1 | control_0 | e0_ed,  // ____0000
    by_high_only | control_1 | control_0, by_high_only | control_1 | control_0,
    by_high_only | control_1 | control_0, by_high_only | control_1 | control_0,
    by_high_only | control_1 | control_0, by_high_only | control_1 | control_0,
    by_high_only | control_1 | control_0, by_high_only | control_1 | control_0,
    by_high_only | control_1, by_high_only | control_1,  // ____1001, ____1010: TAB, LF
    by_high_only | control_1 | control_0, by_high_only | control_1 | control_0,
    by_high_only | control_1 | control_0 | e0_ed,  // ____1101
    by_high_only | control_1 | control_0, by_high_only | control_1 | control_0,
};
// 0x80 at the leads (1110____) and at the continuations (10______), by the high nibble.
alignas(16) inline constexpr std::uint8_t leads_high[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0};
alignas(16) inline constexpr std::uint8_t continuations_high[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0};

// The same text as ranges of bytes, for levels without lookups: the bytes inside it, and
// the leads among them (E0 and ED are outside, so they need not count as leads).
inline constexpr utf8_check::byte_range inside[] = {
    {0x09, 0x0A},  // TAB, LF
    {0x20, 0x7F},  // ASCII but controls
    {0x80, 0xBF},  // the continuations
    {0xE1, 0xEC},
    {0xEE, 0xEF},
};
inline constexpr utf8_check::byte_range leads[] = {{0xE1, 0xEC}, {0xEE, 0xEF}};

// The ranges hold the bytes that the tables do, and the leads among them.
constexpr bool ranges_follow_tables()
{
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        const bool in = utf8_check::any_holds(inside, b);
        const bool lead = utf8_check::any_holds(leads, b);
        if (in == ((outside_high[b >> 4] & outside_low[b & 0x0F]) != 0) || (lead && !in) ||
            (in && lead != (leads_high[b >> 4] != 0)) || (continuations_high[b >> 4] != 0) != is_utf8_continuation(b))
            return false;
    }
    return true;
}
static_assert(ranges_follow_tables());

// What the narrower text's check sees of a block: its leads and continuations, as bytes
// with the high bit set, and its bytes outside the text, not zero.
struct narrow_classes {
    V::reg leads;
    V::reg continuations;
    V::reg outside;
};

template <typename W, bool = W::looks_up>
struct narrow_checker;

// By the four tables, looked up by nibble.
template <typename W>
struct narrow_checker<W, true> {
    typename W::reg outside_high_table;
    typename W::reg outside_low_table;
    typename W::reg leads_table;
    typename W::reg continuations_table;

    // Written out, as utf8_checker's.
    narrow_checker()
        : outside_high_table(W::table16(outside_high)), outside_low_table(W::table16(outside_low)),
          leads_table(W::table16(leads_high)), continuations_table(W::table16(continuations_high))
    {
    }

    [[gnu::always_inline]] typename W::reg leads_of(typename W::reg v) const { return W::lookup(leads_table, W::high_nibbles(v)); }
    [[gnu::always_inline]] narrow_classes classes(typename W::reg v) const
    {
        const auto high = W::high_nibbles(v);
        return {W::lookup(leads_table, high), W::lookup(continuations_table, high),
                W::and_(W::lookup(outside_high_table, high), W::lookup(outside_low_table, W::low_nibbles(v)))};
    }
};

// By the ranges.
template <typename W>
struct narrow_checker<W, false> {
    [[gnu::always_inline]] static typename W::reg leads_of(typename W::reg v) { return utf8_check::within_any<W>(v, leads); }
    [[gnu::always_inline]] narrow_classes classes(typename W::reg v) const
    {
        return {leads_of(v), W::signed_below(v, 0xC0), W::and_not(utf8_check::within_any<W>(v, inside), W::ones())};
    }
};

}  // namespace same_lines

// Whether p[0..n) holds a byte from 0x80 up.
inline bool has_8_bit(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; n - i >= V::bytes; i += V::bytes) {
        if (V::bits(V::load(p + i)) != 0)
            return true;
    }
    for (; i < n; ++i) {
        if (p[i] >= 0x80)
            return true;
    }
    return false;
}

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
        // Mostly a block holds the narrower text only, its sequences complete and none
        // half-width katakana (EF BD, EF BE; here EF BF too). Then, unless the line so far
        // has a lead of two bytes and no long lead, each line that ends in it goes out as it
        // is. These blocks note nothing; the line start and the line so far are found after.
        // They take a lead that ends the block before, where the full checks left off, as
        // one of the narrower text: not so an E0 or ED, whose next byte they do not check,
        // nor an EF of a katakana, which they see by the EF and the byte after.
        const std::uint8_t last = at == 0 ? 0 : in[at - 1];
        const bool lead_across = last == 0xE0 || last == 0xED || (last == 0xEF && n - at > V::bytes && in[at] >= 0xBD);
        if ((line & (some_8_bit | long_lead)) != some_8_bit && !lead_across) {
            const same_lines::narrow_checker<V> narrow;
            const std::size_t from = at;
            // Not zero where the block at p is not of the narrower text, its sequences
            // complete, leads_before the leads of the block before; sets leads to its own.
            const auto outside_text = [&](const std::uint8_t* p, V::reg leads_before, V::reg& leads) {
                const V::reg v = V::load(p);
                V::store(out + (p - in), v);
                const same_lines::narrow_classes c = narrow.classes(v);
                leads = c.leads;
                // A continuation where, and only where, a lead is one or two bytes back.
                const V::reg misplaced =
                    V::exclusive_or(c.continuations, V::or_(V::back<1>(leads, leads_before), V::back<2>(leads, leads_before)));
                const V::reg kana = V::and_(V::equal(v, 0xEF), V::at_least(V::load(p + 1), 0xBD));
                return V::or_(V::or_(c.outside, misplaced), kana);
            };
            V::reg leads_before = narrow.leads_of(before);
            // Two blocks a step, then the one of them before another byte.
            while (n - at > 2 * V::bytes) {
                V::reg leads_0;
                V::reg leads_1;
                const V::reg outside_0 = outside_text(in + at, leads_before, leads_0);
                const V::reg outside_1 = outside_text(in + at + V::bytes, leads_0, leads_1);
                if (V::any(V::or_(outside_0, outside_1)))
                    break;
                leads_before = leads_1;
                at += 2 * V::bytes;
            }
            while (n - at > V::bytes) {
                V::reg leads;
                if (V::any(outside_text(in + at, leads_before, leads)))
                    break;
                leads_before = leads;
                at += V::bytes;
            }
            if (at != from) {
                before = V::load(in + at - V::bytes);
                for (std::size_t p = at; p > from; p -= V::bytes) {
                    const V::mask ends = V::bits(V::equal(V::load(in + p - V::bytes), line_feed));
                    if (ends != 0) {
                        line_start = p - V::bytes + static_cast<std::size_t>(std::bit_width(ends));
                        line = 0;
                        break;
                    }
                }
                const std::size_t seen = std::max(line_start, from);
                if (has_8_bit(in + seen, at - seen))
                    line |= some_8_bit | long_lead;
            }
        }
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

