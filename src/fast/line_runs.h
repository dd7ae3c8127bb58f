// Runs of whole lines of Shift JIS, EUC-JP or JIS, converted a vector a step across their
// line ends: where characters keep their length, a line end is one more byte that stays as
// it is, so short lines cost no step of their own. Written once over the vector type V,
// whose width is the block's; included by each vector level's file inside its namespace,
// after the block kernels and the line loop.
//
// Rules restated here, and where each is stated:
//   which pairs decide a line (its constants, pinned) detect/pair_rule.h
//   that the first deciding item decides it          detect/detect_code.cpp
//   the text-mode line rules: CR of a CR LF dropped,
//   0x0D and 0x1A elsewhere left to the line reader   front/line_io.h, as fast/line_rule.h
//   the JIS writer's escapes around kanji runs        write/jis_steps.h
//   the JIS escapes of kanji and ASCII, and that a
//   kanji run takes its bytes in pairs                read/jis.h
//   a half-width katakana and its sound mark          read/sjis.h, normalize/widen_kana.cpp
//   that a well-formed UTF-8 line is read as UTF-8    detect/detect_code.cpp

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

// The bits of a block below bit i, all of them for i = V::bytes.
constexpr V::mask bits_below(unsigned i)
{
    return i >= V::bytes ? V::all : (V::mask{1} << i) - 1;
}

// The first bit of m, V::bytes for none.
constexpr unsigned first_bit(V::mask m)
{
    if constexpr (sizeof(V::mask) * 8 == V::bytes)
        return static_cast<unsigned>(std::countr_zero(m));
    else
        return static_cast<unsigned>(std::countr_zero(m | V::mask{1} << V::bytes));
}

// What is known of the line being converted: whether it has a pair that settles its code,
// and whether it has one that leaves it undecided.
struct line_pairs {
    bool settled = false;
    bool unsettled = false;
};

// Whether the malformed sequence at p, before `end`, may be one cut short by the line end.
inline bool cut_short(const std::uint8_t* p, const std::uint8_t* end)
{
    for (std::ptrdiff_t i = 1; i < 4; ++i) {
        if (p + i >= end || p[i] == line_feed || p[i] == carriage_return)
            return true;
    }
    return false;
}

// Whether the line from p on may be UTF-8: no malformed sequence before its 0x0A or the
// end, one cut short by the line end aside. The lines of the two-byte codes mostly show a
// malformed one at their first byte from 0x80 up, or a few bytes after it.
inline bool may_be_utf8(const std::uint8_t* p, const std::uint8_t* end)
{
    for (;;) {
        p += ascii_run<true>(p, static_cast<std::size_t>(end - p));
        if (p == end || *p == line_feed)
            return true;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::uint8_t padded[4] = {};  // 0 past the end, as the reader sees it
        const std::uint8_t* at = p;
        if (end - p < 4) {
            std::memcpy(padded, p, static_cast<std::size_t>(end - p));
            at = padded;
        }
        const std::size_t length = utf8_sequence_length(at);
        if (length == 0)  // a 0x0A or 0x0D 0x0A, or the end, may have cut it short
            return cut_short(p, end);
        p += length;
    }
}

// may_be_utf8 for the first two sequences from p, which has 8 bytes before `end`: what
// the runs read of a candidate before they call for the whole line, which in EUC-JP text
// mostly shows a malformed sequence there.
[[gnu::always_inline]] inline bool starts_as_utf8(const std::uint8_t* p, const std::uint8_t* end)
{
    for (int k = 0; k < 2 && *p >= 0x80; ++k) {
        const std::size_t length = utf8_sequence_length(p);
        if (length == 0)
            return cut_short(p, end);
        p += length;
    }
    return true;
}

// Whether the line from `start` on is one the detector reads as UTF-8, its bytes from `from`
// on (its start, or its first 8-bit byte) first looked over for a malformed sequence. A line
// that goes on past the input counts as one, as the run ends there anyway.
[[gnu::noinline]] inline bool is_utf8_line_at(const std::uint8_t* in, std::size_t start, std::size_t from, std::size_t n)
{
    if (!may_be_utf8(in + from, in + n))
        return false;
    // Well-formed lines of two-byte sequences may be the run's code all the same: the
    // detector tells, of the line as the line reader hands it on. A line with a 0x0D or
    // 0x1A that the line reader would take out ends the run too.
    const auto* const lf = static_cast<const std::uint8_t*>(std::memchr(in + start, line_feed, n - start));
    if (lf == nullptr)
        return true;
    std::string_view line;
    return !line_as_read(in, start, static_cast<std::size_t>(lf - in), line) || detect_code_from(line, 0) == code_utf8;
}

// Whether the lead at in[i] has a continuation byte after it, which in EUC-JP text mostly
// it has not; a lead at the end of the input may be cut short. A lead cut short by a line
// end is a stop of the runs already.
inline bool takes_continuation(const std::uint8_t* in, std::size_t i, std::size_t n)
{
    return i + 1 >= n || is_utf8_continuation(in[i + 1]);
}

// The line that candidate i, a byte of the block at `at` (V::bytes the byte after it), may start
// the first character of as a UTF-8 line: its start, and where its bytes are looked over
// from (its start, or the candidate). False where it cannot be a UTF-8 line, or is
// `refused`. high marks the 8-bit bytes of the block in the run's code, line_ends its line
// ends; line_start is the start of the line the block starts in.
struct candidate_line {
    std::size_t start;
    std::size_t from;
};
[[gnu::always_inline]] inline bool line_of_candidate(unsigned i, V::mask high, const std::uint8_t* in, std::size_t at,
                                                     std::size_t n, V::mask line_ends, std::size_t line_start,
                                                     std::size_t refused, candidate_line& line)
{
    if (!takes_continuation(in, at + i, n))
        return false;
    // Past an 8-bit byte of its line, it is no UTF-8 line, or one that an earlier candidate
    // showed already: the first such byte of a UTF-8 line is a candidate.
    const V::mask ends_before = line_ends & bits_below(i);
    const auto begin = static_cast<unsigned>(std::bit_width(ends_before));
    if ((high & bits_below(i) & ~bits_below(begin)) != 0)
        return false;
    if (ends_before != 0) {
        line = {at + begin, at + i};
    } else {
        if (line_start < at && in[at - 1] >= 0x80)
            return false;
        line = {line_start, line_start};
    }
    return line.start != refused;
}

// Whether any of `candidates` (bit V::bytes the byte after the block) has a line to look over,
// as line_of_candidate tells without reading it.
[[gnu::always_inline]] inline bool has_line_to_read(std::uint64_t candidates, V::mask high, const std::uint8_t* in,
                                                    std::size_t at, std::size_t n, V::mask line_ends,
                                                    std::size_t line_start, std::size_t refused)
{
    candidate_line line{};
    for (; candidates != 0; candidates &= candidates - 1) {
        if (line_of_candidate(static_cast<unsigned>(std::countr_zero(candidates)), high, in, at, n, line_ends, line_start,
                              refused, line))
            return true;
    }
    return false;
}

// The first of `candidates` whose line the detector reads as UTF-8, or 0. A line found to
// be none is kept in `refused`, so that its other candidates are not read again.
[[gnu::noinline]] inline std::uint64_t utf8_line_among(std::uint64_t candidates, V::mask high, const std::uint8_t* in,
                                                       std::size_t at, std::size_t n, V::mask line_ends,
                                                       std::size_t line_start, std::size_t& refused)
{
    candidate_line line{};
    for (; candidates != 0; candidates &= candidates - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(candidates));
        if (!line_of_candidate(i, high, in, at, n, line_ends, line_start, refused, line) ||
            (at + i + 8 <= n && !starts_as_utf8(in + at + i, in + n)))
            continue;
        if (is_utf8_line_at(in, line.start, line.from, n))
            return candidates & (~candidates + 1);
        refused = line.start;
    }
    return 0;
}

// The first byte from 0x80 up of a UTF-8 line is a lead after a 7-bit byte. A lead of
// 0xC2..0xDF or 0xF0..0xF4 stops a Shift JIS run, which leaves the line to the detector, so
// there only 0xE0..0xEF count; in EUC-JP runs, 0xC2 and up. Text of the two-byte codes
// rarely has such a byte after a 7-bit one, and only the lines that do are read on.
template <text_code from>
constexpr bool counts_as_utf8_lead(std::uint8_t b)
{
    return from == code_sjis ? (b & 0xF0) == 0xE0 : b >= utf8_leads.first;
}
// The Shift JIS leads of the blocks that are long UTF-8 leads, by their high nibble.
static_assert(first_long_utf8_lead == 0xE0 && last_block_lead == 0xEF);

// Of the block v and next, its bytes one further on: bit i is set where byte i is 7-bit and
// byte i + 1 a lead that counts. So the bytes 1..V::bytes from the block's start that may start a
// UTF-8 line are found without the byte before the block.
template <text_code from>
[[gnu::always_inline]] inline V::mask utf8_leads_ahead(V::reg v, V::reg next)
{
    const V::reg leads = from == code_sjis ? V::equal(V::and_(next, V::splat(0xF0)), V::splat(first_long_utf8_lead))
                                           : V::at_least(next, utf8_leads.first);
    return V::bits(V::and_not(v, leads));
}

// The 8-bit bytes of the block v in the run's code.
template <text_code from>
[[gnu::always_inline]] inline V::mask run_high_bytes(V::reg v)
{
    return from == code_sjis ? V::bits(V::eight_bit(v)) : V::bits(V::within(v, euc_bytes.first, euc_bytes.last));
}

// Whether the line at line_start, in in[0..n), is one the detector reads as UTF-8, told by
// its first byte: the blocks look at the bytes after their first only.
template <text_code from>
inline bool utf8_line_starts(const std::uint8_t* in, std::size_t line_start, std::size_t n)
{
    return line_start < n && counts_as_utf8_lead<from>(in[line_start]) && takes_continuation(in, line_start, n) &&
           is_utf8_line_at(in, line_start, line_start, n);
}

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

// The byte after the last line end of the block at `at`, lfs its line ends (not 0).
constexpr std::size_t after_last_line_end(std::size_t at, V::mask lfs)
{
    return at + static_cast<std::size_t>(std::bit_width(lfs));
}

// The bytes of the block v that are the 0x0D of a CR LF (is_cr_lf), next its bytes one
// further on.
[[gnu::always_inline]] inline V::mask cr_lf_bits(V::reg v, V::reg next)
{
    return V::bits(V::equal(v, carriage_return)) & V::bits(V::equal(next, line_feed));
}

// Whether the block v, with line_end_bytes its 0x0A bytes, holds only printable ASCII and
// line ends, which every run writes as they are.
[[gnu::always_inline]] inline bool plain_block(V::reg v, V::reg line_end_bytes)
{
    return V::bits(V::or_(V::within(v, 0x20, 0x7E), line_end_bytes)) == V::all;
}

// Moves line_start past the last of line_ends, the line ends of the block at `at`, if any.
[[gnu::always_inline]] inline void pass_line_ends(std::size_t& line_start, std::size_t at, V::mask line_ends)
{
    // 64 less the leading zeros of the bits widened, which takes no sign extension.
    move_if_any(line_start, at + 64 - static_cast<std::size_t>(std::countl_zero(std::uint64_t{line_ends})), line_ends);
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
    // the block has a line end is a coin toss: with none, after_last is 0.
    const auto after_last = static_cast<unsigned>(std::bit_width(line_ends));
    const bool settled_after = (std::uint64_t{settling} >> after_last) != 0;
    line.settled = settled_after | ((line_ends == 0) & line.settled);
    pass_line_ends(line_start, at, line_ends);
    return true;
}

// The bytes of the block at `at` that may start a UTF-8 line, bit V::bytes the byte after it: ahead
// is the block's utf8_leads_ahead, within the part of the block the run takes. The byte
// after the block counts when within takes the whole block, as the next block does not look
// at its first byte.
[[gnu::always_inline]] inline std::uint64_t utf8_candidates(V::mask ahead, V::mask within)
{
    return (std::uint64_t{ahead} << 1) & (std::uint64_t{within} | std::uint64_t{within >> (V::bytes - 1)} << V::bytes);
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

// What utf8_line_among found for the block at `at`, which the run takes again after the
// call: its loops make none, so that their values stay in registers.
struct utf8_check {
    std::size_t at = SIZE_MAX;
    std::uint64_t suspect = 0;
    // Set by a block that wants the check: what the call is given.
    bool wanted = false;
    std::uint64_t candidates = 0;
    V::mask high = 0;
    V::mask line_ends = 0;

    // The check a block left the loop for, outside it.
    void make(const std::uint8_t* in, std::size_t n, std::size_t line_start, std::size_t& refused)
    {
        wanted = false;
        suspect = utf8_line_among(candidates, high, in, at, n, line_ends, line_start, refused);
    }
};

// A half-width katakana of Shift JIS at p, with the sound mark after it where it takes it:
// read by the reader's own step, widened by the normalisation, and written as the two
// bytes of its full-width form in `to` (EUC-JP or Shift JIS); returns the bytes it spans.
template <text_code to>
inline std::size_t widen_sjis_kana(const std::uint8_t* p, std::uint8_t* out)
{
    code_char c{};
    const std::size_t spans = read_sjis(p, c);
    widen_kana(c);
    const std::uint32_t pair = to == code_euc ? c.code | 0x8080 : jis_to_sjis_pair(c.code);
    out[0] = static_cast<std::uint8_t>(pair >> 8);
    out[1] = static_cast<std::uint8_t>(pair);
    return spans;
}

// The UTF-8 of count pairs at src, up to 16, as put_utf8_pairs writes them where each is three
// bytes. all_three becomes false where one writes fewer. Reads 32 bytes at src and writes
// 52 at out.
// Only where the vector type gathers (W::gathers).
template <typename W = V>
[[gnu::always_inline]] inline std::uint8_t* put_three_byte_pairs(const std::uint8_t* src, unsigned count,
                                                                const std::uint32_t* table, std::uint8_t* out,
                                                                bool& all_three)
{
    // Each counted entry has both bits of its count set.
    all_three &= W::put_low_three_bytes(src, count, table, three_bytes, out);
    return out + 3 * count;
}

// Writes the JIS escape to kanji or to ASCII at p; returns its end.
inline std::uint8_t* put_escape(std::uint8_t* p, bool to_kanji)
{
    std::memcpy(p, to_kanji ? kanji_in : ascii_in, 3);
    return p + 3;
}

// Writes the block converted to JIS at o, which is stored there already, again from each
// of its switches between ASCII and kanji on, each after the escape to the set of in_pairs
// there; scratch holds two blocks, aligned to one, the second all zeros.
[[gnu::always_inline]] inline void put_switches(std::uint8_t* o, V::reg converted, V::mask switches, V::mask in_pairs,
                                                std::uint8_t* scratch)
{
    V::store_aligned(scratch, converted);
    std::uint8_t* moved = o;  // where the output of byte 0 would lie after the escapes so far
    for (V::mask rest = switches; rest != 0; rest &= rest - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(rest));
        V::store(put_escape(moved + i, (in_pairs >> i & 1) != 0), V::load(scratch + i));
        moved += 3;
    }
}

// Stores the converted block at o, less its bytes of `dropped`, which the bytes after them
// move back over. scratch holds two blocks, aligned to one, the second all zeros.
[[gnu::always_inline]] inline void store_block(std::uint8_t* o, V::reg converted, V::mask dropped, std::uint8_t* scratch)
{
    if (dropped == 0) {
        V::store(o, converted);
        return;
    }
    V::store_aligned(scratch, converted);
    const V::mask kept = ~dropped & V::all;
    for (V::mask starts = kept & ~(kept << 1); starts != 0; starts &= starts - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(starts));
        V::store(o + i - std::popcount(dropped & bits_below(i)), V::load(scratch + i));
    }
}

// The UTF-8 output of a block: where it ends, and whether every pair in it wrote three
// bytes; where one did not, also where the output of its last line end ends.
struct utf8_block_output {
    std::uint8_t* end;
    bool all_three;
    std::uint8_t* after_line_end;
};

// Writes the UTF-8 of the bytes start..end of the block at src, as put_utf8_span does, at o;
// line_ends are the block's line ends before its stop. Where the vector type gathers, the
// pairs are first written as three bytes each.
template <bool crlf>
[[gnu::always_inline]] inline utf8_block_output put_utf8_block(const std::uint8_t* src, unsigned start, unsigned end,
                                                              std::uint64_t pair_bytes, V::mask dropped, V::mask line_ends,
                                                              const std::uint32_t* table, std::uint8_t* o)
{
    utf8_block_output put{o, V::gathers, o};
    if constexpr (V::gathers) {
        const auto three_byte_pairs = [&](const std::uint8_t* pairs, unsigned count, std::uint8_t* at_out) {
            return put_three_byte_pairs(pairs, count, table, at_out, put.all_three);
        };
        put.end = put_utf8_span<V, crlf>(src, start, end, pair_bytes, dropped, o, three_byte_pairs);
    }
    if (!put.all_three) {
        // Again, with each pair's own count, in two: up to the last line end, and on.
        const auto exact_pairs = [table](const std::uint8_t* pairs, unsigned count, std::uint8_t* at_out) {
            return put_utf8_pairs(pairs, count, table, at_out);
        };
        const unsigned mid = std::max(start, static_cast<unsigned>(std::bit_width(line_ends)));
        put.after_line_end = put_utf8_span<V, crlf>(src, start, mid, pair_bytes, dropped, o, exact_pairs);
        put.end = put_utf8_span<V, crlf>(src, mid, end, pair_bytes, dropped, put.after_line_end, exact_pairs);
    }
    return put;
}

// Writes the half-width katakana of Shift JIS at p, with its sound mark where it takes it,
// widened, in `to`, at out; returns the bytes it spans, and grows shift by what its output
// is longer. UTF-8 takes the pair table's step for it, from table.
template <text_code to>
inline std::size_t put_widened_kana(const std::uint8_t* p, std::uint8_t* out, const std::uint32_t* table,
                                    std::ptrdiff_t& shift)
{
    if constexpr (to == code_utf8) {
        const std::uint32_t entry = table[pair_at(p)];
        std::memcpy(out, &entry, 4);
        shift += static_cast<std::ptrdiff_t>(step_length(entry)) - static_cast<std::ptrdiff_t>(step_consumed(entry));
        return step_consumed(entry);
    } else {
        const std::size_t spans = widen_sjis_kana<to>(p, out);
        shift += 2 - static_cast<std::ptrdiff_t>(spans);
        return spans;
    }
}

// Writes the rest of a line read in `from` by the line loop's steps for `to`, at out;
// returns the end.
template <text_code from, text_code to>
inline std::uint8_t* write_rest_of_line(std::uint8_t* out, std::string_view rest)
{
    if constexpr (to == code_utf8)
        return write_line_as(out, rest, from, utf8_steps{});
    else if constexpr (to == code_euc)
        return write_line_as(out, rest, from, euc_steps{});
    else
        return write_line_as(out, rest, from, sjis_steps{});
}

// Where a run of two-byte lines stands between its blocks.
struct run_position {
    std::size_t at = 0;             // the next block, at a character start
    std::size_t line_start = 0;     // the start of the line it is in
    std::ptrdiff_t shift = 0;       // where the output of in[at] lies, less at
    std::ptrdiff_t line_shift = 0;  // the same for line_start, with CR LF or UTF-8 output
    line_pairs line;                // what the blocks have shown of that line's pairs
    V::seconds carry = 0;           // 1 where in[at] is the second byte of a pair
    std::uint8_t last = 0;          // the byte before the block
};

// What a run reads and writes, and what its steps share.
struct run_io {
    const std::uint8_t* in;
    std::size_t n;
    std::uint8_t* out;
    const std::uint32_t* utf8_table;  // the pair table, for UTF-8 output
    std::uint8_t* scratch;            // as store_block takes it
};

// The start of the last line with a widened katakana, which the detector reads as the
// run's code, and where the output of that start lies, less the start.
struct widened_line {
    std::size_t line = SIZE_MAX;
    std::ptrdiff_t shift = 0;
};

// How the blocks ended: at a stop within one; at a block that left the loop for the UTF-8
// check, to be taken again; at the line at line_start, which the run does not take; or
// with the input, where no whole block is left.
enum class block_end { stop, check, refused, input_end };

// Converts the blocks from p.at on, in the run of convert_line_run, and moves p past them;
// at a stop, sets stop and lfs_from_stop, the line ends from it on. utf8_refused is the start
// of the last line found to be no UTF-8 line, checked the check a block left the loop for.
template <text_code from, text_code to, bool crlf, bool must_settle>
[[gnu::always_inline]] inline block_end take_blocks(const run_io& io, run_position& p, std::size_t& utf8_refused,
                                                   utf8_check& checked, std::size_t& stop, V::mask& lfs_from_stop)
{
    constexpr bool utf8 = to == code_utf8;
    const std::uint8_t* const in = io.in;
    // A step of UTF-8 output copies a block from each stretch of ASCII, which may read a
    // block past the one it is in.
    constexpr std::size_t block_reach = utf8 ? 2 * V::bytes + 1 : V::bytes + 1;
    while (io.n - p.at >= block_reach) {
        const std::size_t at = p.at;
        std::uint8_t* const o = io.out + p.shift + static_cast<std::ptrdiff_t>(at);
        const V::reg v = V::load(in + at);
        // Blocks of ASCII take the same steps as the rest: they come and go at random in
        // Japanese text, so a branch that let them skip the steps cost more than it saved.
        const V::reg next = V::load(in + at + 1);
        const block_marks<V> marks = from == code_sjis ? sjis_marks<V>(v, next, p.carry) : euc_marks<V>(v, next, p.carry);
        const V::mask utf8_ahead = utf8_leads_ahead<from>(v, next);
        const V::mask lfs = V::bits(V::equal(v, line_feed));
        V::reg converted = v;
        if constexpr (from == code_sjis && to == code_euc)
            converted = sjis_to_euc<V>(v, next, marks);
        else if constexpr (from == code_euc && to == code_sjis)
            converted = euc_to_sjis<V>(v, V::one_back(v, p.last), marks);

        // A line end is no stop: it never falls inside a pair, as no trail is below 0x40. Nor
        // is the 0x0D of a CR LF, which the line reader drops: the bytes after it are written
        // one further back.
        V::mask stops = marks.stops & ~lfs;
        V::mask dropped = 0;
        if (crlf && stops != 0) {
            const V::mask cr_lfs = cr_lf_bits(v, next);
            stops &= ~cr_lfs;
            dropped = cr_lfs & bits_below(first_bit(stops));
        }
        const V::mask before_stop = bits_below(first_bit(stops));
        const V::mask line_ends = lfs & before_stop;
        [[maybe_unused]] utf8_block_output put{o, true, o};
        [[maybe_unused]] const auto utf8_start = static_cast<unsigned>(p.carry);
        // The bytes of its pairs, the second of one that ends after it included, and their
        // first bytes before the stop.
        [[maybe_unused]] const std::uint64_t pair_bytes = V::bits(marks.pairs) | marks.seconds;
        [[maybe_unused]] const V::mask firsts = V::bits(marks.pairs) & ~static_cast<V::mask>(marks.seconds) & before_stop;
        if constexpr (utf8) {
            const unsigned end = stops != 0 ? static_cast<unsigned>(std::countr_zero(stops))
                                            : V::bytes + static_cast<unsigned>(marks.seconds >> V::bytes);
            put = put_utf8_block<crlf>(in + at, utf8_start, end, pair_bytes, dropped, line_ends, io.utf8_table, o);
        } else {
            store_block(o, converted, dropped, io.scratch);
        }
        // Bytes that may start a UTF-8 line: in Shift JIS text they are rare, and their block
        // leaves the loop for the check and is taken again with its answer. Where taking a
        // block again costs more than the registers a call in the loop takes, the loop makes
        // the call: in EUC-JP text, where they come every few blocks, and for UTF-8 output,
        // whose blocks take the most steps.
        std::uint64_t suspect = 0;
        if (utf8_ahead != 0) [[unlikely]] {
            const std::uint64_t candidates = utf8_candidates(utf8_ahead, before_stop);
            const V::mask high = run_high_bytes<from>(v);
            if constexpr (from == code_euc || utf8) {
                suspect = utf8_line_among(candidates, high, in, at, io.n, line_ends, p.line_start, utf8_refused);
            } else if (at == checked.at) {
                suspect = checked.suspect;
            } else if (has_line_to_read(candidates, high, in, at, io.n, line_ends, p.line_start, utf8_refused)) {
                checked = {at, 0, true, candidates, high, line_ends};
                return block_end::check;
            }
        }
        const std::size_t line_start_before = p.line_start;
        const bool taken = follow_lines<from>(v, next, marks, suspect, line_ends, before_stop, at, must_settle, p.line_start, p.line);
        if constexpr (utf8) {
            if (p.line_start != line_start_before) {
                // Where the output of the line start lies: with three bytes a pair, a pair is one
                // byte more and a dropped byte one less. Else it is after the last line end, or,
                // refused, the line may start at an earlier one, whose output is written again.
                const auto at_line = static_cast<unsigned>(p.line_start - at);
                const V::mask before_line = bits_below(at_line);
                const auto exact_pairs = [&io](const std::uint8_t* pairs, unsigned count, std::uint8_t* at_out) {
                    return put_utf8_pairs(pairs, count, io.utf8_table, at_out);
                };
                const std::uint8_t* const line_out =
                    put.all_three ? o + (at_line - utf8_start) + std::popcount(firsts & before_line) -
                                        std::popcount(dropped & before_line)
                    : taken       ? put.after_line_end
                                  : put_utf8_span<V, crlf>(in + at, utf8_start, at_line, pair_bytes, dropped, o, exact_pairs);
                p.line_shift = (line_out - io.out) - static_cast<std::ptrdiff_t>(p.line_start);
            }
        } else if constexpr (crlf) {
            if (dropped == 0)
                p.line_shift = p.line_start != line_start_before ? p.shift : p.line_shift;
            else if (p.line_start != line_start_before)
                p.line_shift = p.shift - std::popcount(dropped & bits_below(static_cast<unsigned>(p.line_start - at)));
        }
        if (!taken)
            return block_end::refused;
        if constexpr (utf8)
            p.shift = (put.end - io.out) - static_cast<std::ptrdiff_t>(at + first_bit(stops));
        else
            p.shift -= std::popcount(dropped);
        if (stops != 0) {
            const auto stop_bit = static_cast<unsigned>(std::countr_zero(stops));
            stop = at + stop_bit;
            lfs_from_stop = lfs >> stop_bit;
            return block_end::stop;
        }
        p.carry = marks.seconds >> V::bytes;
        p.last = in[at + V::bytes - 1];
        p.at += V::bytes;
    }
    return block_end::input_end;
}


// How the character at a stop was taken: the run goes on after it (a widened katakana, or
// the rest of the line by the line loop's steps); it ends at a CR LF, which a run without
// the CR step does not take; it ends, refusing the line; the input ends in the line.
enum class stop_end { go_on, at_crlf, refused, input_end };

// Takes the character at `stop`, which the blocks do not convert, in the run of
// convert_line_run; lfs_from_stop are the line ends of its block from it on.
// read_before(line_start, stop) is what the detector reads the line before it as; next_code, set where the run ends, the
// line's code where the run knows it.
template <text_code from, text_code to, bool crlf, bool must_settle, typename ReadBefore>
[[gnu::always_inline]] inline stop_end take_stop(const run_io& io, run_position& p, widened_line& widened, std::size_t stop,
                                                 V::mask lfs_from_stop, ReadBefore read_before, text_code& next_code)
{
    const std::uint8_t* const in = io.in;
    if constexpr (from == code_sjis && !crlf) {
        // A half-width katakana in a line the detector reads as Shift JIS is widened where
        // it stands, with a sound mark after it; blocks go on from the next character.
        // Their bytes are read again, rather than the converted block from memory, where a
        // load across the store before it would wait for the store.
        if (is_sjis_kana(in[stop]) &&
            (must_settle ? p.line.settled : widened.line == p.line_start || read_before(p.line_start, stop) == from)) {
            if (widened.line != p.line_start)
                widened = {p.line_start, p.shift};
            std::uint8_t* const kana_out = io.out + p.shift + static_cast<std::ptrdiff_t>(stop);
            p.at = stop + put_widened_kana<to>(in + stop, kana_out, io.utf8_table, p.shift);
            p.carry = 0;
            p.last = in[p.at - 1];
            return stop_end::go_on;
        }
    }
    if constexpr (!crlf) {
        if (is_cr_lf(in + stop))
            return stop_end::at_crlf;
    }
    // The detector reads the line in `from` only if the part before the stop has a pair
    // that settles it: what follows could settle it otherwise. When it has none, nothing
    // before the stop decides the line, as every pair of `from` that decides a line decides
    // it as `from`: the item at the stop may.
    if (must_settle ? !p.line.settled : read_before(p.line_start, stop) != from) {
        // The part before the stop may read as UTF-8 where the line does not; then the item
        // at the stop says nothing of it.
        if (must_settle || read_before(p.line_start, stop) != code_utf8)
            next_code = code_of_item(in + stop, io.n - stop);
        return stop_end::refused;
    }
    // The rest of the line up to its 0x0A goes through the re-encoding loop, less a 0x0D at
    // its end; any other 0x0D or 0x1A the line reader has to see.
    const std::size_t after_block = p.at + V::bytes;
    const std::size_t lf = lfs_from_stop != 0 ? stop + static_cast<std::size_t>(std::countr_zero(lfs_from_stop))
                                              : after_block + find_line_end(in + after_block, io.n - after_block);
    if (lf == io.n)
        return stop_end::input_end;
    std::string_view rest;
    if (!line_as_read(in, stop, lf, rest)) {
        next_code = from;
        return stop_end::refused;
    }
    std::uint8_t* end = write_rest_of_line<from, to>(io.out + p.shift + static_cast<std::ptrdiff_t>(stop), rest);
    *end++ = line_feed;
    p.at = p.line_start = lf + 1;
    p.shift = p.line_shift = (end - io.out) - static_cast<std::ptrdiff_t>(p.at);
    p.line = {};
    p.carry = 0;
    p.last = 0;
    return stop_end::go_on;
}

}  // namespace line_runs

// Converts the whole lines at the start of in[0..n) that the detector reads in `from`, to
// out, which has run_room(to, n) bytes; returns their size and that of their output,
// line ends included (both 0 when the first is no such line). The bytes written after that
// output are not output. Characters that keep their length go by blocks; once a line has
// a pair that settles its code, the rest of it from the first other character on goes
// through the fast path of the re-encoding loop. With must_settle, a line whose pairs both codes
// allow is left out: the detector reads it in the input assumption, which is not `from`.
// With crlf, the 0x0D of each CR LF is dropped inside the blocks; without, the run ends at
// the first CR LF, telling so.
template <text_code from, text_code to, bool crlf, bool must_settle>
[[gnu::noinline]] run_extent convert_line_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    using namespace line_runs;
    constexpr bool utf8 = to == code_utf8;
    using reading = std::conditional_t<from == code_sjis, sjis_reading, euc_reading>;
    // A block, read again after each dropped CR. Only its first half is stored to; the rest,
    // read past it, is zeros, set by one store rather than a call of memset at every run.
    alignas(V::bytes) std::uint8_t scratch[2 * V::bytes];
    V::store_aligned(scratch + V::bytes, V::zero());
    const run_io io{in, n, out, utf8 ? pair_table<reading, utf8_steps>() : nullptr, scratch};
    run_position p;
    std::size_t utf8_refused = SIZE_MAX;
    utf8_check checked;
    widened_line widened;
    text_code next_code = code_undecided;
    // UTF-8 output changes length within a block: line_shift follows each line start.
    const auto line_extent = [&widened, &next_code](const run_position& at, bool has_refused, bool at_crlf = false) {
        const std::ptrdiff_t line_output =
            static_cast<std::ptrdiff_t>(at.line_start) +
            (crlf || utf8 ? at.line_shift : at.line_start == widened.line ? widened.shift : at.shift);
        return run_extent(at.line_start, static_cast<std::size_t>(line_output), has_refused, at_crlf, next_code);
    };
    // What the detector reads the part of the line before a stop as (ASCII when it is empty),
    // kept so as not to read it twice.
    struct {
        std::size_t stop = SIZE_MAX;
        text_code code = code_undecided;
    } before_stop_read;
    const auto read_before = [in, &before_stop_read](std::size_t line_start, std::size_t stop) {
        if (before_stop_read.stop != stop) {
            before_stop_read.stop = stop;
            before_stop_read.code =
                stop == line_start ? code_ascii
                                   : detect_code_from({reinterpret_cast<const char*>(in + line_start), stop - line_start}, 0);
        }
        return before_stop_read.code;
    };
    for (;;) {
        // The blocks look for the start of a UTF-8 line past their first byte: at a line
        // start, the first is looked at here.
        if (p.at == p.line_start && utf8_line_starts<from>(in, p.at, n))
            return line_extent(p, true);
        if (checked.wanted)
            checked.make(in, n, p.line_start, utf8_refused);
        // Blocks from a character start until a stop; the loop makes no call but the UTF-8
        // check, and that only where it pays, so that its constants stay in registers.
        std::size_t stop = n;
        V::mask lfs_from_stop = 0;
        const block_end ended = take_blocks<from, to, crlf, must_settle>(io, p, utf8_refused, checked, stop, lfs_from_stop);
        if (ended == block_end::refused)
            return line_extent(p, true);
        if (ended == block_end::check)
            continue;
        if (ended == block_end::input_end)
            return line_extent(p, false);
        switch (take_stop<from, to, crlf, must_settle>(io, p, widened, stop, lfs_from_stop, read_before, next_code)) {
        case stop_end::go_on: break;
        case stop_end::at_crlf: return line_extent(p, false, true);
        case stop_end::refused: return line_extent(p, true);
        case stop_end::input_end: return line_extent(p, false);
        }
    }
}

// Converts the whole lines at the start of in[0..n) that are JIS or ASCII and hold only
// printable ASCII, kanji pairs and the escapes ESC $ B, ESC $ @, ESC ( B and ESC ( J, to
// out, which has run_room(to, n) bytes; returns their size and that of their output, as
// convert_line_run does. Such a line is JIS if it has an escape, since its first escape
// decides it, and ASCII otherwise, which reads as itself. Each stretch between escapes
// goes by blocks.
template <text_code to>
[[gnu::noinline]] run_extent convert_jis_line_run(const std::uint8_t* in,
                                                                                 std::size_t n, std::uint8_t* out)
{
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
    // UTF-8 output: each kanji pair is its pair table entry.
    constexpr bool utf8 = to == code_utf8;
    const std::uint32_t* const utf8_table = utf8 ? pair_table<jis_reading, utf8_steps>() : nullptr;
    for (;;) {
        std::uint8_t* o = out + shift;
        std::size_t stop = n;
        while (n - at >= V::bytes + 1) {
            const V::reg v = V::load(in + at);
            V::mask stops;
            V::reg converted = v;
            if (utf8 && kanji) {
                // Escapes and line ends stop it, between pairs, as below.
                stops = jis_kanji_marks<V>(v).stops;
                const std::size_t done = line_runs::first_bit(stops);
                std::uint8_t* const at_out = out + shift + static_cast<std::ptrdiff_t>(at);
                const auto pairs = static_cast<unsigned>(done / 2);
                const std::uint8_t* pairs_end = nullptr;
                bool all_three = false;
                if constexpr (V::gathers) {
                    all_three = true;
                    pairs_end = line_runs::put_three_byte_pairs(in + at, pairs, utf8_table, at_out, all_three);
                }
                if (!all_three)  // with each pair's own count
                    pairs_end = put_utf8_pairs(in + at, pairs, utf8_table, at_out);
                shift = (pairs_end - out) - static_cast<std::ptrdiff_t>(at + done);
                if (stops != 0) {
                    stop = at + done;
                    break;
                }
                at += V::bytes;
                continue;
            }
            if (kanji) {
                // Line ends and escapes stop it too: they may only come between pairs.
                const block_marks<V> marks = jis_kanji_marks<V>(v);
                stops = marks.stops;
                const V::reg euc = V::or_(v, V::splat(0x80));
                converted = to == code_euc ? euc : euc_to_sjis<V>(euc, V::first_at_second(euc), marks);
            } else {
                const V::mask lfs = V::bits(V::equal(v, line_feed));
                stops = ~(V::bits(V::within(v, 0x20, 0x7E)) | lfs) & V::all;
                const V::mask line_ends = lfs & line_runs::bits_below(line_runs::first_bit(stops));
                line_runs::pass_line_ends(line_start, at, line_ends);
                move_if_any(line_out, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line_start) + shift),
                                           line_ends);
            }
            V::store((o + at), converted);
            if (stops != 0) {
                stop = at + static_cast<std::size_t>(std::countr_zero(stops));
                break;
            }
            at += V::bytes;
        }
        o = out + shift;
        if (stop + 2 >= n) {
            refused = false;
            break;
        }
        if (in[stop] == esc) {  // the escapes of the two sets, which write nothing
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
        } else if ((in[stop] == line_feed && kanji) || is_cr_lf(in + stop)) {
            // A line ending in a kanji run ends the run there; the line reader drops the
            // 0x0D of a CR LF.
            o[stop] = line_feed;
            at = line_start = stop + (in[stop] == carriage_return ? 2 : 1);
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
// that closes it; a 0x0D just before a 0x0A is dropped. out has run_room(code_jis, n) bytes,
// an escape being written before one character at most.
template <text_code from, bool must_settle>
[[gnu::noinline]] run_extent convert_line_run_to_jis(const std::uint8_t* in,
                                                                                    std::size_t n, std::uint8_t* out)
{
    std::size_t at = 0;
    std::size_t line_start = 0;
    std::size_t line_out = 0;  // where the output of line_start lies
    std::ptrdiff_t shift = 0;  // where the output of in[at] lies, less at
    V::seconds carry = 0;
    V::mask kanji = 0;   // 1 within a kanji run; each line starts in ASCII
    line_runs::line_pairs line;
    // A block, read again from each switch. Only its first half is stored to; the rest,
    // read past it, is zeros, set by one store rather than a call of memset at every run.
    alignas(V::bytes) std::uint8_t converted_bytes[2 * V::bytes];
    V::store_aligned(converted_bytes + V::bytes, V::zero());
    std::size_t utf8_refused = SIZE_MAX;  // the start of the last line found not to be UTF-8
    line_runs::utf8_check checked;
    for (;;) {
        // The blocks look for the start of a UTF-8 line past their first byte: at the start
        // of the input and after a CR LF, the first is looked at here. The loop within makes
        // no call, so that its constants stay in registers.
        if (checked.wanted) {
            checked.make(in, n, line_start, utf8_refused);
        } else if (line_runs::utf8_line_starts<from>(in, at, n)) {
            return run_extent(line_start, line_out, true);
        }
        for (;;) {
            if (n - at < V::bytes + 1)
                return run_extent(line_start, line_out, false);
            const V::reg v = V::load(in + at);
            // A block of printable ASCII and line ends that starts in ASCII goes as it is; one
            // that starts inside a pair starts in a kanji run. Before a byte that may start a
            // UTF-8 line it takes the steps of the others, which look at the byte after them.
            if (kanji == 0 && !line.unsettled) {
                const V::reg line_end_bytes = V::equal(v, V::splat(line_feed));
                if (line_runs::plain_block(v, line_end_bytes) && !line_runs::counts_as_utf8_lead<from>(in[at + V::bytes])) {
                    V::store((out + shift + static_cast<std::ptrdiff_t>(at)), v);
                    const V::mask lfs = V::bits(line_end_bytes);
                    if (lfs != 0) {
                        line_start = line_runs::after_last_line_end(at, lfs);
                        line_out = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line_start) + shift);
                        line = {};
                    }
                    at += V::bytes;
                    continue;
                }
            }
            const V::reg next = V::load(in + at + 1);
            const block_marks<V> marks = from == code_sjis ? sjis_marks<V>(v, next, carry) : euc_marks<V>(v, next, carry);
            const V::mask utf8_ahead = line_runs::utf8_leads_ahead<from>(v, next);
            const V::mask lfs = V::bits(V::equal(v, line_feed));
            const V::mask in_pairs = V::bits(marks.pairs) | static_cast<V::mask>(marks.seconds & V::all);
            // Pairs as 7-bit JIS; ASCII stays as it is.
            const V::reg euc = from == code_sjis ? sjis_to_euc<V>(v, next, marks) : v;
            const V::reg converted = V::and_(euc, V::splat(0x7F));
            V::store((out + shift + static_cast<std::ptrdiff_t>(at)), converted);

            // The set switches where a byte is in a pair and the one before is not, or the other
            // way round; a line end in a kanji run is such a byte, as ESC ( B goes before it.
            const V::mask stops = marks.stops & ~lfs;
            const unsigned length = line_runs::first_bit(stops);  // V::bytes if none
            const V::mask within_block = line_runs::bits_below(length);
            const V::mask switches = (in_pairs ^ (in_pairs << 1 | kanji)) & within_block;
            // Where the output of in[at + i] lies, less at + i, for the i up to and after a switch.
            const auto shift_at = [&](std::size_t i) {
                const std::uint64_t before = (std::uint64_t{1} << i) - 1;
                return shift + 3 * V::count(switches & before);
            };
            if (switches != 0)
                line_runs::put_switches(out + shift + static_cast<std::ptrdiff_t>(at), converted, switches, in_pairs,
                                        converted_bytes);

            const std::size_t line_start_before = line_start;
            // A block with bytes that may start a UTF-8 line leaves the loop for the check, and is
            // taken again with its answer.
            std::uint64_t suspect = 0;
            if (utf8_ahead != 0) [[unlikely]] {
                const std::uint64_t candidates = line_runs::utf8_candidates(utf8_ahead, within_block);
                const V::mask high = line_runs::run_high_bytes<from>(v);
                if (at == checked.at) {
                    suspect = checked.suspect;
                } else if (line_runs::has_line_to_read(candidates, high, in, at, n, lfs & within_block, line_start,
                                                       utf8_refused)) {
                    checked = {at, 0, true, candidates, high, lfs & within_block};
                    break;
                }
            }
            const bool taken = line_runs::follow_lines<from>(v, next, marks, suspect, lfs & within_block, within_block, at,
                                                             must_settle, line_start, line);
            if (line_start != line_start_before)
                line_out = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line_start) + shift_at(line_start - at));
            if (!taken)
                return run_extent(line_start, line_out, true);
            if (length == V::bytes) {
                kanji = in_pairs >> (V::bytes - 1);
                shift = shift_at(V::bytes);
                carry = marks.seconds >> V::bytes;
                at += V::bytes;
                continue;
            }
            // A 0x0D just before the 0x0A, which the line reader drops, ends the line as it stands.
            const std::size_t end = at + length;
            if (!is_cr_lf(in + end) || (must_settle && line.unsettled && !line.settled))
                return run_extent(line_start, line_out, true);
            std::uint8_t* p = out + shift_at(length) + static_cast<std::ptrdiff_t>(end);
            if (length == 0 ? kanji != 0 : (in_pairs >> (length - 1) & 1) != 0)
                p = line_runs::put_escape(p, false);
            *p++ = line_feed;
            at = line_start = end + 2;
            line_out = static_cast<std::size_t>(p - out);
            shift = static_cast<std::ptrdiff_t>(line_out) - static_cast<std::ptrdiff_t>(at);
            carry = 0;
            kanji = 0;
            line = {};
            break;
        }
    }
}
