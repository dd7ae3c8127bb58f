// Which lines of a run of two-byte lines may be UTF-8: the bytes of a block that may start
// the first character of one, and the check, made only where such a byte is, whether the
// detector reads the line as UTF-8, which ends the run there.
//   that a well-formed UTF-8 line is read as UTF-8    detect/detect_code.cpp
//   the UTF-8 leads, as byte ranges                   detect/pair_rule.h

namespace line_runs {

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
// mostly shows a malformed sequence there. A line that opens as a long sequence may be
// mostly UTF-8 (opens_with_long_utf8), which only the detector tells.
[[gnu::always_inline]] inline bool starts_as_utf8(const std::uint8_t* p, const std::uint8_t* end)
{
    if (opens_with_long_utf8(p, end))
        return true;
    for (int k = 0; k < 2 && *p >= 0x80; ++k) {
        const std::size_t length = utf8_sequence_length(p);
        if (length == 0)
            return cut_short(p, end);
        p += length;
    }
    return true;
}

// The first byte from 0x80 up from p on, before the line's 0x0A and `end`; null for none.
inline const std::uint8_t* first_8_bit(const std::uint8_t* p, const std::uint8_t* end)
{
    for (; p < end && *p != line_feed; ++p) {
        if (*p >= 0x80)
            return p;
    }
    return nullptr;
}

// Whether the line from `start` on is one the detector reads as UTF-8, its bytes from `from`
// on (its start, or its first 8-bit byte) first looked over for a malformed sequence; with
// after_utf8, an ambiguous line too, as the line context reads it. A line that goes on past
// the input counts as one, as the run ends there anyway.
[[gnu::noinline]] inline bool is_utf8_line_at(const std::uint8_t* in, std::size_t start, std::size_t from, std::size_t n,
                                              bool after_utf8)
{
    if (!may_be_utf8(in + from, in + n)) {
        const std::uint8_t* const first = first_8_bit(in + from, in + n);
        if (first == nullptr || !opens_with_long_utf8(first, in + n))
            return false;
    }
    // Well-formed lines of two-byte sequences may be the run's code all the same: the
    // detector tells, of the line as the line reader hands it on. A line with a 0x0D or
    // 0x1A that the line reader would take out ends the run too.
    const auto* const lf = static_cast<const std::uint8_t*>(std::memchr(in + start, line_feed, n - start));
    if (lf == nullptr)
        return true;
    std::string_view line;
    if (!line_as_read(in, start, static_cast<std::size_t>(lf - in), line))
        return true;
    const line_verdict verdict = judge_line_code(line, 0);
    return verdict.code == code_utf8 || (after_utf8 && verdict.ambiguous);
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
    const unsigned begin = width_of_bits(ends_before);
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
                                                       std::size_t line_start, std::size_t& refused, bool after_utf8)
{
    candidate_line line{};
    for (; candidates != 0; candidates &= candidates - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(candidates));
        if (!line_of_candidate(i, high, in, at, n, line_ends, line_start, refused, line) ||
            (at + i + 8 <= n && !starts_as_utf8(in + at + i, in + n)))
            continue;
        if (is_utf8_line_at(in, line.start, line.from, n, after_utf8))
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
inline bool utf8_line_starts(const std::uint8_t* in, std::size_t line_start, std::size_t n, bool after_utf8)
{
    return line_start < n && counts_as_utf8_lead<from>(in[line_start]) && takes_continuation(in, line_start, n) &&
           is_utf8_line_at(in, line_start, line_start, n, after_utf8);
}

// The bytes of the block at `at` that may start a UTF-8 line, bit V::bytes the byte after it: ahead
// is the block's utf8_leads_ahead, within the part of the block the run takes. The byte
// after the block counts when within takes the whole block, as the next block does not look
// at its first byte.
[[gnu::always_inline]] inline std::uint64_t utf8_candidates(V::mask ahead, V::mask within)
{
    return (std::uint64_t{ahead} << 1) & (std::uint64_t{within} | std::uint64_t{within >> (V::bytes - 1)} << V::bytes);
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
    void make(const std::uint8_t* in, std::size_t n, std::size_t line_start, std::size_t& refused, bool after_utf8)
    {
        wanted = false;
        suspect = utf8_line_among(candidates, high, in, at, n, line_ends, line_start, refused, after_utf8);
    }
};

}  // namespace line_runs
