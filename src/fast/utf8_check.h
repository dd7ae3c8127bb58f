// Well-formed UTF-8 checked a block at a time: each byte with the one before it, and the
// third and fourth bytes of a sequence by their lead. Where the level looks bytes up in a
// register, by three tables of 16 entries, after Keiser and Lemire, "Validating UTF-8 in
// less than one instruction per byte" (2021); elsewhere by ranges of bytes that hold the
// same pairs. Included by the vector levels' files, inside their namespace, after V.
//
// Rule restated here, and where it is stated:
//   well-formed UTF-8: no overlong form, no surrogate,
//   nothing above U+10FFFF                            read/utf8.h (utf8_sequence_length)

namespace utf8_check {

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

// The same pairs as ranges of bytes: the bytes that no sequence starts with, and the leads
// after which some continuations start none.
struct byte_range {
    std::uint8_t first;
    std::uint8_t last;

    constexpr bool holds(std::uint8_t b) const { return b >= first && b <= last; }
};
struct lead_then {
    std::uint8_t lead;
    byte_range next;  // continuations only
};

inline constexpr byte_range never_leads[] = {
    {0xC0, 0xC1},  // overlong forms of two bytes
    {0xF5, 0xFF},  // above U+10FFFF, or no UTF-8 byte at all
};
inline constexpr lead_then broken_after[] = {
    {0xE0, {0x80, 0x9F}},  // overlong forms of three bytes
    {0xED, {0xA0, 0xBF}},  // surrogates, U+D800..U+DFFF
    {0xF0, {0x80, 0x8F}},  // overlong forms of four bytes
    {0xF4, {0x90, 0xBF}},  // above U+10FFFF
};

template <std::size_t count>
constexpr bool any_holds(const byte_range (&rows)[count], std::uint8_t b)
{
    for (const byte_range r : rows) {
        if (r.holds(b))
            return true;
    }
    return false;
}

constexpr bool never_lead(std::uint8_t b)
{
    return any_holds(never_leads, b);
}

constexpr bool broken_pair(std::uint8_t lead, std::uint8_t next)
{
    for (const lead_then row : broken_after) {
        if (row.lead == lead && row.next.holds(next))
            return true;
    }
    return false;
}

// The rows hold the reader's rule: they hold leads, and continuations after them; a byte
// from 0xC0 up starts no sequence exactly where never_leads holds it, and one that starts
// some starts none with a continuation exactly where broken_after holds the two.
constexpr bool ranges_follow_reader()
{
    for (const byte_range r : never_leads) {
        if (r.first < 0xC0 || r.first > r.last)
            return false;
    }
    for (const lead_then row : broken_after) {
        if (row.lead < 0xC0 || !is_utf8_continuation(row.next.first) || !is_utf8_continuation(row.next.last))
            return false;
    }
    for (int p = 0xC0; p < 256; ++p) {
        const auto lead = static_cast<std::uint8_t>(p);
        bool starts_one = false;
        for (int c = 0x80; c < 0xC0; ++c) {
            const auto next = static_cast<std::uint8_t>(c);
            const std::uint8_t sequence[4] = {lead, next, 0x80, 0x80};
            const bool starts = utf8_sequence_length(sequence) != 0;
            starts_one = starts_one || starts;
            if (broken_pair(lead, next) != (!never_lead(lead) && !starts))
                return false;
        }
        if (starts_one == never_lead(lead))
            return false;
    }
    return true;
}
static_assert(ranges_follow_reader());

// 0xFF in each byte of v within r. As signed bytes 0x80 is the lowest and 0x7F the
// highest, so a range that starts at 0x80 or ends at 0x7F takes one compare.
template <typename W>
[[gnu::always_inline]] inline typename W::reg within(typename W::reg v, byte_range r)
{
    if (r.last == 0xFF)
        return W::at_least(v, r.first);
    if (r.first == 0x80)
        return W::signed_below(v, static_cast<std::uint8_t>(r.last + 1));
    if (r.last == 0x7F && r.first != 0)
        return W::signed_above(v, static_cast<std::uint8_t>(r.first - 1));
    return W::within(v, r.first, r.last);
}

// 0xFF in each continuation of v within r, `continuations` those of v: one that ends at
// 0xBF is one not below its start.
template <typename W>
[[gnu::always_inline]] inline typename W::reg continuations_within(typename W::reg v, typename W::reg continuations,
                                                                   byte_range r)
{
    if (r.last == 0xBF && r.first != 0x80)
        return W::and_not(W::signed_below(v, r.first), continuations);
    return within<W>(v, r);
}

// 0xFF in each byte of v that one of the rows holds.
template <typename W, std::size_t count>
[[gnu::always_inline]] inline typename W::reg within_any(typename W::reg v, const byte_range (&rows)[count])
{
    auto in = within<W>(v, rows[0]);
    for (std::size_t i = 1; i < count; ++i)
        in = W::or_(in, within<W>(v, rows[i]));
    return in;
}

}  // namespace utf8_check

// The check of one level: not zero at each byte of v whose pair with the byte before (the
// last of `before` for the first) or whose place in a sequence breaks UTF-8.
template <typename W, bool = W::looks_up>
struct utf8_checker;

// By the three tables, looked up by nibble.
template <typename W>
struct utf8_checker<W, true> {
    typename W::reg first_high;
    typename W::reg first_low;
    typename W::reg second_high;

    // Written out, so that it is compiled for the level's instructions like the rest.
    utf8_checker()
        : first_high(W::table16(utf8_check::first_high)), first_low(W::table16(utf8_check::first_low)),
          second_high(W::table16(utf8_check::second_high))
    {
    }

    [[gnu::always_inline]] typename W::reg errors(typename W::reg v, typename W::reg before, typename W::reg prev1) const
    {
        const auto special = W::and_(W::and_(W::lookup(first_high, W::high_nibbles(prev1)), W::lookup(first_low, W::low_nibbles(prev1))),
                                     W::lookup(second_high, W::high_nibbles(v)));
        // The third and fourth bytes of a sequence must be continuations, and nothing else
        // is a continuation after a continuation.
        const auto third = W::saturating_sub(W::template back<2>(v, before), 0xE0 - 0x80);
        const auto fourth = W::saturating_sub(W::template back<3>(v, before), 0xF0 - 0x80);
        const auto must_continue = W::and_(W::or_(third, fourth), W::splat(0x80));
        return W::exclusive_or(must_continue, special);
    }
};

// By the ranges: a byte is a continuation exactly where a lead one, two or three back asks
// for one, never after ASCII, and not where the rows hold it or its pair.
template <typename W>
struct utf8_checker<W, false> {
    [[gnu::always_inline]] typename W::reg errors(typename W::reg v, typename W::reg before, typename W::reg prev1) const
    {
        const auto continuation = W::signed_below(v, 0xC0);  // 0x80..0xBF, below 0 as signed bytes
        const auto second = W::saturating_sub(prev1, 0xC0 - 0x80);
        const auto third = W::saturating_sub(W::template back<2>(v, before), 0xE0 - 0x80);
        const auto fourth = W::saturating_sub(W::template back<3>(v, before), 0xF0 - 0x80);
        const auto must_continue = W::eight_bit(W::or_(W::or_(second, third), fourth));
        auto errors = W::or_(W::exclusive_or(must_continue, continuation), W::and_(continuation, W::seven_bit(prev1)));
        errors = W::or_(errors, utf8_check::within_any<W>(v, utf8_check::never_leads));
        for (const utf8_check::lead_then row : utf8_check::broken_after)
            errors = W::or_(errors, W::and_(W::equal(prev1, row.lead), utf8_check::continuations_within<W>(v, continuation, row.next)));
        return errors;
    }
};
