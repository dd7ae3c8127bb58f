// The line sort of the runs of two-byte lines: what the detector would say of each line
// that ends in a block, from the pairs that settle its code and those that leave it
// undecided. The rule is the detector's own:
//   which pairs decide a line (its constants, pinned) detect/pair_rule.h
//   that the first deciding item decides it          detect/detect_code.cpp

namespace line_runs {

// The first bytes of the pairs in a block that settle a line as `from`, among its pairs
// that one or the other code allows: a lead only Shift JIS has, or a Shift JIS trail below
// 0x80; an EUC-JP lead that is no Shift JIS lead.
template <text_code from>
[[gnu::always_inline]] inline V::mask deciders(V::reg v, V::reg next)
{
    if constexpr (from == code_sjis)
        return V::bits(V::or_(V::within(v, sjis_deciding_leads.first, sjis_deciding_leads.last), V::seven_bit(next)));
    else  // among the pairs' first bytes, EUC-JP bytes all, those that are no Shift JIS lead
        return ~V::bits(V::within(v, sjis_other_leads.first, sjis_other_leads.last));
}

// The detector's rule (detect/pair_rule.h) on the pairs a run carries, as deciders takes
// it: in Shift JIS runs a lead of the blocks and a trail, in EUC-JP runs two EUC-JP bytes.
template <text_code from>
constexpr bool deciders_follow_rule()
{
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const auto l = static_cast<std::uint8_t>(lead);
        if (from == code_sjis ? !is_sjis_lead(l) || l > last_block_lead : !is_euc_byte(l))
            continue;
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            const auto t = static_cast<std::uint8_t>(trail);
            if (from == code_sjis ? !is_sjis_trail(t) : !is_euc_byte(t))
                continue;
            const bool decides = from == code_sjis ? sjis_deciding_leads.holds(l) || t < 0x80 : !sjis_other_leads.holds(l);
            const text_code rule = classify_pair(l, t);
            if (decides ? rule != from : rule != code_undecided)
                return false;
        }
    }
    return true;
}
static_assert(deciders_follow_rule<code_sjis>() && deciders_follow_rule<code_euc>());

// What is known of the line being converted: whether it has a pair that settles its code,
// and whether it has one that leaves it undecided.
struct line_pairs {
    bool settled = false;
    bool unsettled = false;
};

// Takes the line ends and the settling and unsettling pairs of the block at `at`, and
// moves line_start past each line end. False at the end of a line that has unsettling
// pairs only, which the detector leaves to the input assumption: line_start is its start.
[[gnu::always_inline]] inline bool take_lines(V::mask lfs, V::mask settling, V::mask unsettling, std::size_t at,
                           std::size_t& line_start, line_pairs& line)
{
    while (lfs != 0) {
        const V::mask through_lf = lfs ^ (lfs - 1);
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

// Takes the line ends of the block at `at` and its pairs, as far as `within` marks, and
// moves line_start past the last line end. With must_settle, false at the end of a line whose
// pairs both codes allow, as take_lines.
template <text_code from>
[[gnu::always_inline]] inline bool follow_settled_lines(V::reg v, V::reg next, const block_marks<V>& marks, V::mask line_ends,
                             V::mask within, std::size_t at, bool must_settle, std::size_t& line_start,
                             line_pairs& line)
{
    if (!must_settle) {
        pass_line_ends(line_start, at, line_ends);
        return true;
    }
    // Whether each line has a pair that settles its code is known as it goes.
    const V::mask firsts = V::bits(marks.pairs) & ~static_cast<V::mask>(marks.seconds) & within;
    const V::mask settling = firsts & deciders<from>(v, next);
    const V::mask unsettling = firsts & ~settling;
    if ((unsettling != 0) | line.unsettled)
        return take_lines(line_ends, settling, unsettling, at, line_start, line);
    // Only whether the last line has settled so far counts. Without a branch, as whether
    // the block has a line end is a coin toss: with none, after_last is 0. (64 less the
    // leading zeros of the bits widened, which the compiler takes without a test for 0.)
    const auto after_last = static_cast<unsigned>(64 - std::countl_zero(std::uint64_t{line_ends}));
    const bool settled_after = (std::uint64_t{settling} >> after_last) != 0;
    line.settled = settled_after | ((line_ends == 0) & line.settled);
    pass_line_ends(line_start, at, line_ends);
    return true;
}

// follow_settled_lines, which also ends the run at `suspect`, the start of the first character
// of a UTF-8 line as utf8_line_among finds it (0 for none): false with line_start at the
// start of that line.
template <text_code from>
[[gnu::always_inline]] inline bool follow_lines(V::reg v, V::reg next, const block_marks<V>& marks, std::uint64_t suspect,
                             V::mask line_ends, V::mask within, std::size_t at, bool must_settle,
                             std::size_t& line_start, line_pairs& line)
{
    if (suspect == 0) [[likely]]
        return follow_settled_lines<from>(v, next, marks, line_ends, within, at, must_settle, line_start, line);
    // The lines before it go as any others; the run ends at its start.
    const auto before = static_cast<V::mask>(line_ends & (suspect - 1));
    const V::mask through_before = before == 0 ? 0 : bits_below(static_cast<unsigned>(std::bit_width(before)));
    follow_settled_lines<from>(v, next, marks, before, within & through_before, at, must_settle, line_start, line);
    return false;
}

}  // namespace line_runs
