// The narrower text of UTF-8 that the blocks of UTF-8 lines check in fewer steps, and the
// blocks that hold it only, which note nothing as they go. Included by utf8_blocks.h, inside
// the level's namespace, after V, utf8_check.h and the flags of what the blocks show of a
// line.
//
// Rules restated here, and where each is stated:
//   which lines are UTF-8: a well-formed line with a
//   sequence of three or four bytes                    detect/detect_code.cpp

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

// Whether a sequence that starts in the last bytes before at, where the full checks left
// off, goes on past at in a way that the narrower text's checks would not see: its errors
// show at the bytes after its lead, in the block at at. The narrower text takes a lead of
// its own (E1..EC, EE, EF) there, whose continuations it checks; not so an E0 or ED, whose
// next byte it does not check, an EF of a katakana, which it sees by the EF and the byte
// after, a lead of two or four bytes or a byte no sequence starts with.
inline bool sequence_across(const std::uint8_t* in, std::size_t n, std::size_t at)
{
    if (at < 3)
        return false;
    const std::uint8_t last = in[at - 1];
    const bool narrow_lead = in_range(last, 0xE1, 0xEC) || last == 0xEE || (last == 0xEF && !(n - at > V::bytes && in[at] >= 0xBD));
    return (last >= 0xC0 && !narrow_lead) || in[at - 2] >= 0xF0 || in[at - 3] >= 0xF0;
}

// Passes the blocks from at on that hold the narrower text only, their sequences complete
// and none half-width katakana (EF BD, EF BE; here EF BF too), while more than V::bytes
// bytes remain, and returns where they stop; store(p, v) takes each block v at p as it is
// checked. `before` is the block before at, and becomes the last block passed. Every line
// that ends among them has a long lead where it has 8-bit bytes, as a line of the narrower
// text does, unless it started with a lead of two bytes and no long lead, which `line` (what
// the blocks have shown of the line so far) tells: then none is passed. The blocks note
// nothing; the line start and the line so far are found after. None is passed either where
// a sequence before at goes on past it (sequence_across).
template <typename Store>
[[gnu::always_inline]] inline std::size_t pass_narrow_blocks(const std::uint8_t* in, std::size_t n, std::size_t at,
                                                             V::reg& before, std::size_t& line_start, std::uint32_t& line,
                                                             Store store)
{
    if ((line & (some_8_bit | long_lead)) == some_8_bit || sequence_across(in, n, at))
        return at;
    const same_lines::narrow_checker<V> narrow;
    const std::size_t from = at;
    // Not zero where the block at p is not of the narrower text, its sequences complete,
    // leads_before the leads of the block before; sets leads to its own.
    const auto outside_text = [&](const std::uint8_t* p, V::reg leads_before, V::reg& leads) {
        const V::reg v = V::load(p);
        store(p, v);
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
    return at;
}
