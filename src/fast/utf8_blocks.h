// Runs of UTF-8 lines 32 bytes a step, well-formed UTF-8 checked by looking up each byte's
// high nibble and the byte before it in three small tables: a pair of bytes that no
// well-formed text holds shows in all three. The check follows Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte" (2021). Included by avx2.cpp alone, inside its
// namespace, after vector/vec256.h and utf8_lines.h.
//
// Rules restated here, and where each is stated:
//   well-formed UTF-8: no overlong form, no surrogate,
//   nothing above U+10FFFF                            read/utf8.h (utf8_sequence_length)
//   which lines are UTF-8: a well-formed line with a
//   sequence of three or four bytes, unless an escape
//   or control decides it first                        detect/detect_code.cpp
//   a UTF-8 line without half-width katakana goes out
//   as UTF-8 as it came in                             copy/utf8_copy.h

namespace utf8_blocks {

// What a byte and the one before it may break, one bit each.
inline constexpr std::uint8_t too_short = 1 << 0;       // a lead, then no continuation
inline constexpr std::uint8_t too_long = 1 << 1;        // ASCII, then a continuation
inline constexpr std::uint8_t overlong_3 = 1 << 2;      // E0 80..9F
inline constexpr std::uint8_t too_large = 1 << 3;       // F4 90..BF, F5..FF
inline constexpr std::uint8_t surrogate = 1 << 4;       // ED A0..BF
inline constexpr std::uint8_t overlong_2 = 1 << 5;      // C0, C1
inline constexpr std::uint8_t too_large_1000 = 1 << 6;  // F5..FF 80..8F
inline constexpr std::uint8_t overlong_4 = 1 << 6;      // F0 80..8F
inline constexpr std::uint8_t two_continuations = 1 << 7;
inline constexpr std::uint8_t carry = too_short | too_long | two_continuations;

// By the high nibble of the byte before.
alignas(16) inline constexpr std::uint8_t first_high[16] = {
    too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long,  // 0_______
    two_continuations, two_continuations, two_continuations, two_continuations,      // 10______
    too_short | overlong_2,                                                          // 1100____
    too_short,                                                                       // 1101____
    too_short | overlong_3 | surrogate,                                              // 1110____
    too_short | too_large | too_large_1000 | overlong_4,                             // 1111____
};

// By the low nibble of the byte before.
alignas(16) inline constexpr std::uint8_t first_low[16] = {
    carry | overlong_3 | overlong_2 | overlong_4,  // ____0000
    carry | overlong_2,                            // ____0001
    carry, carry,                                  // ____0010, ____0011
    carry | too_large,                             // ____0100
    carry | too_large | too_large_1000,            // ____0101
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000,
    carry | too_large | too_large_1000 | surrogate,  // ____1101
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
};

// By the high nibble of the byte itself.
alignas(16) inline constexpr std::uint8_t second_high[16] = {
    too_short, too_short, too_short, too_short, too_short, too_short, too_short, too_short,  // 0_______
    too_long | overlong_2 | two_continuations | overlong_3 | too_large_1000 | overlong_4,     // 1000____
    too_long | overlong_2 | two_continuations | overlong_3 | too_large,                      // 1001____
    too_long | overlong_2 | two_continuations | surrogate | too_large,                       // 1010____
    too_long | overlong_2 | two_continuations | surrogate | too_large,                       // 1011____
    too_short, too_short, too_short, too_short,                                              // 11______
};

// What the three tables give the pair of prev and cur.
constexpr std::uint8_t pair_errors(std::uint8_t prev, std::uint8_t cur)
{
    return first_high[prev >> 4] & first_low[prev & 0x0F] & second_high[cur >> 4];
}

// The tables hold the reader's rule (utf8_sequence_length) for every pair of bytes: after
// ASCII a continuation is an error; after a continuation, a continuation is flagged, which
// the third and fourth bytes of a sequence clear; after a lead, a byte is an error where
// no sequence starts with the two.
constexpr bool tables_follow_reader()
{
    for (int p = 0; p < 256; ++p) {
        for (int c = 0; c < 256; ++c) {
            const auto prev = static_cast<std::uint8_t>(p);
            const auto cur = static_cast<std::uint8_t>(c);
            const std::uint8_t errors = pair_errors(prev, cur);
            const std::uint8_t sequence[4] = {prev, cur, 0x80, 0x80};
            const bool holds = prev < 0x80    ? (errors != 0) == is_utf8_continuation(cur)
                               : prev < 0xC0 ? errors == (is_utf8_continuation(cur) ? two_continuations : 0)
                                             : (errors != 0) == (utf8_sequence_length(sequence) == 0);
            if (!holds)
                return false;
        }
    }
    return true;
}
static_assert(tables_follow_reader());

}  // namespace utf8_blocks

// The bytes of each block of v whose pair with the byte before (the last of `before` for
// the first) or whose place in a sequence breaks UTF-8: not zero there.
[[gnu::always_inline]] inline V::reg utf8_errors(V::reg v, V::reg before, V::reg prev1, V::reg first_high_table,
                                                 V::reg first_low_table, V::reg second_high_table)
{
    const V::reg special = V::and_(V::and_(V::lookup(first_high_table, V::high_nibbles(prev1)),
                                           V::lookup(first_low_table, V::low_nibbles(prev1))),
                                   V::lookup(second_high_table, V::high_nibbles(v)));
    // The third and fourth bytes of a sequence must be continuations, and nothing else is
    // a continuation after a continuation.
    const V::reg third = V::saturating_sub(V::back<2>(v, before), 0xE0 - 0x80);
    const V::reg fourth = V::saturating_sub(V::back<3>(v, before), 0xF0 - 0x80);
    const V::reg must_continue = V::and_(V::or_(third, fourth), V::splat(0x80));
    return V::exclusive_or(must_continue, special);
}

// What the blocks show of a line: bytes that leave it to the detector (bytes that break
// UTF-8, controls other than TAB, which may decide it or the line reader must see), a
// lead of three or four bytes, a half-width katakana (or EF BD, EF BE), an 8-bit byte.
inline constexpr std::uint32_t read_alone = 1;
inline constexpr std::uint32_t long_lead = 2;
inline constexpr std::uint32_t kana_lead = 4;
inline constexpr std::uint32_t some_8_bit = 8;

// A block of 32 bytes as the runs of UTF-8 lines see it, `before` the block before.
struct utf8_block {
    V::reg v;
    V::reg prev1;       // its bytes one back
    V::reg errors;      // not zero where a byte breaks UTF-8
    V::reg line_ends;
    V::reg controls;    // controls other than TAB and LF
    V::reg kana_bytes;  // the second byte of EF BD, EF BE
};

[[gnu::always_inline]] inline utf8_block read_utf8_block(const std::uint8_t* p, V::reg before, V::reg first_high_table,
                                                         V::reg first_low_table, V::reg second_high_table)
{
    utf8_block b;
    b.v = V::load(p);
    b.prev1 = V::back<1>(b.v, before);
    b.errors = utf8_errors(b.v, before, b.prev1, first_high_table, first_low_table, second_high_table);
    b.line_ends = V::equal(b.v, line_feed);
    b.controls = V::and_not(V::or_(b.line_ends, V::equal(b.v, tab)), V::within(b.v, 0x00, 0x1F));
    b.kana_bytes = V::and_(V::equal(b.prev1, 0xEF), V::within(b.v, 0xBD, 0xBE));
    return b;
}

// What each byte of a block shows of its line, a bit per byte for each of the flags above.
struct utf8_block_shows {
    std::uint32_t alone;
    std::uint32_t longs;
    std::uint32_t kanas;
    std::uint32_t highs;

    explicit utf8_block_shows(const utf8_block& b)
        : alone(~V::bits(V::equal(b.errors, V::zero())) | V::bits(b.controls)),
          longs(V::bits(V::at_least(b.v, first_long_utf8_lead))),
          kanas(V::bits(b.kana_bytes)),
          highs(V::bits(b.v))
    {
    }

    // The flags of the bytes that `among` marks.
    std::uint32_t of(std::uint32_t among) const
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
    std::uint32_t ends = V::bits(block.line_ends);
    std::uint32_t left = ~0u;  // the bits of the block after the line ends taken
    for (; ends != 0; ends &= ends - 1) {
        const std::uint32_t through_lf = left & (ends ^ (ends - 1));
        left &= ~through_lf;
        const std::uint32_t shown = line | shows.of(through_lf);
        line = 0;
        if (!take(at + static_cast<std::size_t>(std::countr_zero(ends)), shown))
            return false;
    }
    line |= shows.of(left);
    return true;
}

// convert_utf8_line_run 32 bytes a step: the blocks check UTF-8 across the line ends, at
// which a line is sorted by what they showed of it. A well-formed line with a long lead
// and none of the bytes that may decide it otherwise is UTF-8, as the detector would find;
// one without 8-bit bytes is ASCII. Written as UTF-8 those go out as they are, but for
// half-width katakana, in spans of many lines; any other line is read by the detector.
template <text_code to>
[[gnu::noinline]] run_extent convert_utf8_line_blocks(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    using namespace utf8_blocks;
    const std::size_t room = run_room(to, n);
    const V::reg first_high_table = V::table16(first_high);
    const V::reg first_low_table = V::table16(first_low);
    const V::reg second_high_table = V::table16(second_high);
    V::reg before = V::zero();  // the line start before the first block: ASCII before it
    std::size_t at = 0;
    std::size_t line_start = 0;
    std::size_t written = 0;
    std::size_t copied_from = 0;  // the lines from here to line_start go out as they are
    std::uint32_t line = 0;       // what the blocks have shown of the line so far
    const auto flush = [&] {
        std::memcpy(out + written, in + copied_from, line_start - copied_from);
        written += line_start - copied_from;
        copied_from = line_start;
    };
    run_extent stopped(0, 0, false);  // where take_line ended the run
    // Takes the line that ends at lf, of which the blocks have shown `shown`.
    const auto take_line = [&](std::size_t lf, std::uint32_t shown) {
        const bool utf8 = (shown & (read_alone | long_lead | some_8_bit)) == (long_lead | some_8_bit);
        const bool ascii = (shown & (read_alone | some_8_bit)) == 0;
        if (ascii || (utf8 && to == code_utf8 && (shown & kana_lead) == 0)) {
            line_start = lf + 1;
            return true;
        }
        flush();
        if (utf8) {
            if (written + output_room(to, lf - line_start) > room) {
                stopped = run_extent(line_start, written, false);
                return false;
            }
            const std::string_view text(reinterpret_cast<const char*>(in + line_start), lf - line_start);
            std::uint8_t* const end = write_line(out + written, text, code_utf8, to);
            *end = line_feed;
            written = static_cast<std::size_t>(end + 1 - out);
        } else {
            text_code code = code_undecided;
            const utf8_line_taken taken = take_utf8_line<to>(in, line_start, lf, out, written, room, code);
            if (taken != utf8_line_taken::taken) {
                stopped = run_extent(line_start, written, taken == utf8_line_taken::refused, false, code);
                return false;
            }
        }
        line_start = copied_from = lf + 1;
        return true;
    };
    while (n - at >= 32) {
        const utf8_block block = read_utf8_block(in + at, before, first_high_table, first_low_table, second_high_table);
        const V::reg v = block.v;
        const std::uint32_t highs = V::bits(v);
        before = v;
        if constexpr (to == code_utf8) {
            // Mostly every line that ends in the block goes out as it is: none of its bytes
            // leaves it to the detector, none is a half-width katakana, and none is a lead
            // of two bytes, so a line with 8-bit bytes has a long lead, here or before the
            // block. Such a block takes no step per line.
            const bool line_so_far_plain =
                (line & (read_alone | kana_lead)) == 0 && (line & (some_8_bit | long_lead)) != some_8_bit;
            const V::reg unusual = V::or_(V::or_(block.controls, block.kana_bytes), V::within(v, 0xC0, 0xDF));
            if (line_so_far_plain && !V::any(V::or_(block.errors, unusual))) {
                const std::uint32_t ends = V::bits(block.line_ends);
                const auto last_end = static_cast<unsigned>(std::bit_width(ends));  // 0 without one
                if (ends != 0) {
                    line_start = at + last_end;
                    line = 0;
                }
                if ((std::uint64_t{highs} >> last_end) != 0)
                    line = some_8_bit | long_lead;
                at += 32;
                continue;
            }
        }
        if (!sort_lines(block, at, line, take_line))
            return stopped;
        at += 32;
    }
    flush();
    return convert_utf8_lines_from<to>(in, n, out, line_start, written);
}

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

}  // namespace same_lines

// Whether p[0..n) holds a byte from 0x80 up.
inline bool has_8_bit(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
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
// 32 bytes, where convert_utf8_line_blocks goes on.
[[gnu::noinline]] inline std::size_t same_utf8_lines(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    using namespace utf8_blocks;
    const V::reg first_high_table = V::table16(first_high);
    const V::reg first_low_table = V::table16(first_low);
    const V::reg second_high_table = V::table16(second_high);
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
        const bool lead_across = last == 0xE0 || last == 0xED || (last == 0xEF && n - at > 32 && in[at] >= 0xBD);
        if ((line & (some_8_bit | long_lead)) != some_8_bit && !lead_across) {
            using namespace same_lines;
            const V::reg outside_high_table = V::table16(outside_high);
            const V::reg outside_low_table = V::table16(outside_low);
            const V::reg leads_table = V::table16(leads_high);
            const V::reg continuations_table = V::table16(continuations_high);
            const std::size_t from = at;
            // Not zero where the block at p is not of the narrower text, its sequences
            // complete, leads_before the leads of the block before; sets leads to its own.
            const auto outside_text = [&](const std::uint8_t* p, V::reg leads_before, V::reg& leads) {
                const V::reg v = V::load(p);
                V::store(out + (p - in), v);
                const V::reg high = V::high_nibbles(v);
                const V::reg outside = V::and_(V::lookup(outside_high_table, high),
                                               V::lookup(outside_low_table, V::low_nibbles(v)));
                // A continuation where, and only where, a lead is one or two bytes back.
                leads = V::lookup(leads_table, high);
                const V::reg misplaced = V::exclusive_or(
                    V::lookup(continuations_table, high), V::or_(V::back<1>(leads, leads_before), V::back<2>(leads, leads_before)));
                const V::reg kana = V::and_(V::equal(v, 0xEF), V::at_least(V::load(p + 1), 0xBD));
                return V::or_(V::or_(outside, misplaced), kana);
            };
            V::reg leads_before = V::lookup(leads_table, V::high_nibbles(before));
            // Two blocks a step, then the one of them before another byte.
            while (n - at > 64) {
                V::reg leads_0;
                V::reg leads_1;
                const V::reg outside_0 = outside_text(in + at, leads_before, leads_0);
                const V::reg outside_1 = outside_text(in + at + 32, leads_0, leads_1);
                if (V::any(V::or_(outside_0, outside_1)))
                    break;
                leads_before = leads_1;
                at += 64;
            }
            while (n - at > 32) {
                V::reg leads;
                if (V::any(outside_text(in + at, leads_before, leads)))
                    break;
                leads_before = leads;
                at += 32;
            }
            if (at != from) {
                before = V::load(in + at - 32);
                for (std::size_t p = at; p > from; p -= 32) {
                    const std::uint32_t ends = V::bits(V::equal(V::load(in + p - 32), line_feed));
                    if (ends != 0) {
                        line_start = p - 32 + static_cast<std::size_t>(std::bit_width(ends));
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
        const std::size_t slow_to = std::min(at + 64, n);
        for (; at < slow_to && n - at >= 32; at += 32) {
            const utf8_block block = read_utf8_block(in + at, before, first_high_table, first_low_table, second_high_table);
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
        if (n - at < 32)
            return line_start;
    }
}

// The UTF-8 runs by output code, as fast_kernels::utf8_runs holds them.
inline constexpr run_fn utf8_runs[4] = {convert_utf8_line_blocks<code_jis>, convert_utf8_line_blocks<code_sjis>,
                                       convert_utf8_line_blocks<code_euc>, convert_utf8_line_blocks<code_utf8>};
