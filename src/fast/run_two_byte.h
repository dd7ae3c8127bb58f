// The steps of the runs of Shift JIS and EUC-JP lines: the blocks up to a stop, each
// sorted, written and checked for UTF-8 lines, and the character at the stop.
//   which pairs decide a line, that the first decides it   detect/pair_rule.h, detect/detect_code.cpp
//   the text-mode line rules: CR of a CR LF dropped,
//   0x0D and 0x1A elsewhere left to the line reader   front/line_io.h, as fast/line_rule.h

namespace line_runs {

// Writes the block at p.at, `converted` where its characters keep their length, up to its
// first stop (a bit of stops; V::bytes where none), in `to`, with its bytes of dropped left
// out; line_ends are its line ends before the stop.
template <text_code to, bool crlf>
[[gnu::always_inline]] inline void put_block(const run_io& io, const run_position& p, V::reg converted,
                                             const block_marks<V>& marks, V::mask stops, V::mask before_stop,
                                             V::mask dropped, V::mask line_ends, block_output& put)
{
    put.at = p.at;
    put.shift = p.shift;
    put.o = io.out + p.shift + static_cast<std::ptrdiff_t>(p.at);
    put.dropped = dropped;
    if constexpr (to == code_utf8) {
        // The bytes of its pairs, the second of one that ends after it included, and their
        // first bytes before the stop.
        put.utf8_start = static_cast<unsigned>(p.carry);
        put.pair_bytes = V::bits(marks.pairs) | marks.seconds;
        put.firsts = V::bits(marks.pairs) & ~static_cast<V::mask>(marks.seconds) & before_stop;
        const unsigned end = stops != 0 ? static_cast<unsigned>(std::countr_zero(stops))
                                        : V::bytes + static_cast<unsigned>(marks.seconds >> V::bytes);
        put.utf8 = put_utf8_block<crlf>(io.in + put.at, put.utf8_start, end, put.pair_bytes, put.firsts, dropped,
                                        line_ends, io.utf8_table, put.o);
    } else if constexpr (to == code_jis) {
        // The set switches where a byte is in a pair and the one before is not, or the other
        // way round; a line end in a kanji run is such a byte, as ESC ( B goes before it.
        put.in_pairs = V::bits(marks.pairs) | static_cast<V::mask>(marks.seconds & V::all);
        V::store(put.o, converted);
        put.switches = (put.in_pairs ^ (put.in_pairs << 1 | p.kanji)) & before_stop;
        put_switches(put.o, converted, put.switches, p.kanji != 0, io.scratch);
    } else {
        store_block(put.o, converted, dropped, io.scratch);
    }
}

// Where the output of the block's byte i lies, i a line start that the blocks moved to (in
// the block whose output is `put`), less i: the run's line_shift there. `taken` whether the
// run goes on past it.
template <text_code to, bool crlf>
[[gnu::always_inline]] inline std::ptrdiff_t line_shift_at(const run_io& io, const block_output& put, unsigned i,
                                                           bool taken)
{
    if constexpr (to == code_utf8) {
        // With three bytes a pair, a pair is one byte more and a dropped byte one less. Else it
        // is after the last line end, or, refused, the line may start at an earlier one,
        // whose output is written again.
        const auto exact_pairs = [&io](const std::uint8_t* pairs, unsigned count, std::uint8_t* at_out) {
            return put_utf8_pairs(pairs, count, io.utf8_table, at_out);
        };
        // i may lie past the block where the run does not keep the result: by a shift that
        // takes no branch.
        if (put.utf8.all_three) {
            const auto below = static_cast<std::uint64_t>(V::all) & ((std::uint64_t{1} << (i & 63)) - 1);
            return put.shift - put.utf8_start + std::popcount(put.firsts & below) - std::popcount(put.dropped & below);
        }
        const std::uint8_t* const line_out =
            taken ? put.utf8.after_line_end
                  : put_utf8_span<V, crlf>(io.in + put.at, put.utf8_start, i, put.pair_bytes, put.dropped, put.o,
                                           exact_pairs);
        return (line_out - io.out) - static_cast<std::ptrdiff_t>(put.at + i);
    } else if constexpr (to == code_jis) {
        return put.shift + 3 * switches_below(put.switches, i);
    } else {
        return put.shift - std::popcount(put.dropped & bits_below(i));
    }
}

// Takes the block v at p.at where it holds printable ASCII and line ends only and starts in
// ASCII in a line not left unsettled, which JIS output writes as it is: false for any other
// block. Before a byte that may start a UTF-8 line it takes the steps of the others, which
// look at the byte after them.
template <text_code from>
[[gnu::always_inline]] inline bool take_plain_block(const run_io& io, run_position& p, V::reg v)
{
    const V::reg line_end_bytes = V::equal(v, V::splat(line_feed));
    // One branch for the four answers, which come at random in Japanese text: a branch
    // each would miss more often than their sum does.
    const int plain = int{p.kanji == 0} & int{!p.line.unsettled} & int{plain_block(v, line_end_bytes)} &
                      int{!counts_as_utf8_lead<from>(io.in[p.at + V::bytes])};
    if (plain == 0)
        return false;
    V::store(io.out + p.shift + static_cast<std::ptrdiff_t>(p.at), v);
    // Without a branch, as whether the block has a line end is a coin toss.
    const V::mask lfs = V::bits(line_end_bytes);
    pass_line_ends(p.line_start, p.at, lfs);
    move_if_any(p.line_shift, p.shift, lfs);
    p.line.settled = p.line.settled & (lfs == 0);  // it starts in ASCII, unsettled by nothing
    p.at += V::bytes;
    return true;
}

// The bytes from a block's start that its steps read: a step of UTF-8 output copies a block
// from each stretch of ASCII, which may read a block past the one it is in.
template <text_code to>
inline constexpr std::size_t block_reach = to == code_utf8 ? 2 * V::bytes + 1 : V::bytes + 1;

// Converts the blocks from p.at on, in the run of convert_line_run, and moves p past them;
// at a stop, sets stop and lfs_from_stop, the line ends from it on. utf8_refused is the start
// of the last line found to be no UTF-8 line, checked the check a block left the loop for.
template <text_code from, text_code to, bool crlf, bool must_settle>
[[gnu::always_inline]] inline block_end take_blocks(const run_io& io, run_position& p, std::size_t& utf8_refused,
                                                   utf8_check& checked, std::size_t& stop, V::mask& lfs_from_stop)
{
    const std::uint8_t* const in = io.in;
    while (io.n - p.at >= block_reach<to>) {
        const std::size_t at = p.at;
        const V::reg v = V::load(in + at);
        // In JIS output a block of ASCII in ASCII is spared the escapes' steps. Elsewhere
        // blocks of ASCII take the same steps as the rest: they come and go at random in
        // Japanese text, so a branch that let them skip the steps cost more than it saved.
        if constexpr (to == code_jis) {
            if (take_plain_block<from>(io, p, v))
                continue;
        }
        const V::reg next = V::load(in + at + 1);
        constexpr tabs tabs_taken = to == code_jis ? tabs::inside_line : tabs::all;
        const block_marks<V> marks =
            from == code_sjis ? sjis_marks<V, tabs_taken>(v, next, p.carry) : euc_marks<V, tabs_taken>(v, next, p.carry);
        const V::mask utf8_ahead = utf8_leads_ahead<from>(v, next);
        const V::mask lfs = V::bits(V::equal(v, line_feed));
        const V::reg converted = same_length_block<from, to>(p.last, v, next, marks);

        // A line end is no stop: it never falls inside a pair, as no trail is below 0x40. Nor
        // is the 0x0D of a CR LF, which the line reader drops: the bytes after it are written
        // one further back. (JIS output takes CR LF at the stop.)
        V::mask stops = marks.stops & ~lfs;
        V::mask dropped = 0;
        if (crlf && stops != 0) {
            const V::mask cr_lfs = cr_lf_bits(v, next);
            stops &= ~cr_lfs;
            dropped = cr_lfs & bits_below(first_bit(stops));
        }
        const V::mask before_stop = bits_below(first_bit(stops));
        const V::mask line_ends = lfs & before_stop;
        block_output put;
        put_block<to, crlf>(io, p, converted, marks, stops, before_stop, dropped, line_ends, put);
        // Bytes that may start a UTF-8 line: in Shift JIS text they are rare, and their block
        // leaves the loop for the check and is taken again with its answer. Where taking a
        // block again costs more than the registers a call in the loop takes, the loop makes
        // the call: in EUC-JP text, where they come every few blocks, but for JIS output, and
        // for UTF-8 output, whose blocks take the most steps.
        std::uint64_t suspect = 0;
        if (utf8_ahead != 0) [[unlikely]] {
            const std::uint64_t candidates = utf8_candidates(utf8_ahead, before_stop);
            const V::mask high = run_high_bytes<from>(v);
            if constexpr ((from == code_euc && to != code_jis) || to == code_utf8) {
                suspect = utf8_line_among(candidates, high, in, at, io.n, line_ends, p.line_start, utf8_refused,
                                          io.after_utf8);
            } else if (at == checked.at) {
                suspect = checked.suspect;
            } else if (has_line_to_read(candidates, high, in, at, io.n, line_ends, p.line_start, utf8_refused)) {
                checked = {at, 0, true, candidates, high, line_ends};
                return block_end::check;
            }
        }
        const std::size_t line_start_before = p.line_start;
        const bool taken = follow_lines<from>(v, next, marks, suspect, line_ends, before_stop, at, must_settle, p.line_start, p.line);
        if constexpr (to == code_jis) {
            // Without a branch, as whether a block has a line end is a coin toss: where the
            // line start stays before the block, what line_shift_at counts goes unused.
            const std::ptrdiff_t at_line = line_shift_at<to, crlf>(io, put, static_cast<unsigned>(p.line_start - at), taken);
            move_if_any(p.line_shift, at_line, static_cast<std::uint32_t>(p.line_start != line_start_before));
        } else if constexpr (to == code_utf8) {
            // Where every pair wrote three bytes, the line's shift comes by arithmetic and is
            // kept without a branch, as whether a block has a line end is a coin toss.
            const auto line_at = static_cast<unsigned>(p.line_start - at);
            // How far the line start moved, at most a block: not 0 where it moved.
            const auto moved = static_cast<std::uint32_t>(p.line_start - line_start_before);
            if (put.utf8.all_three) [[likely]]
                move_if_any(p.line_shift, line_shift_at<to, crlf>(io, put, line_at, taken), moved);
            else if (moved != 0)
                p.line_shift = line_shift_at<to, crlf>(io, put, line_at, taken);
        } else if constexpr (crlf) {
            // Without a branch where nothing was dropped, as whether a block has a line end is
            // a coin toss.
            if (dropped == 0)
                p.line_shift = p.line_start != line_start_before ? p.shift : p.line_shift;
            else if (p.line_start != line_start_before)
                p.line_shift = line_shift_at<to, crlf>(io, put, static_cast<unsigned>(p.line_start - at), taken);
        }
        if (!taken)
            return block_end::refused;
        if constexpr (to == code_utf8)
            p.shift = (put.utf8.end - io.out) - static_cast<std::ptrdiff_t>(at + first_bit(stops));
        else if constexpr (to == code_jis)
            p.shift += 3 * V::count(put.switches);
        else
            p.shift -= std::popcount(dropped);
        if (stops != 0) {
            const auto stop_bit = static_cast<unsigned>(std::countr_zero(stops));
            stop = at + stop_bit;
            lfs_from_stop = lfs >> stop_bit;
            if constexpr (to == code_jis)
                p.kanji = static_cast<std::uint8_t>(stop_bit == 0 ? p.kanji : put.in_pairs >> (stop_bit - 1) & 1);
            return block_end::stop;
        }
        if constexpr (to == code_jis)
            p.kanji = static_cast<std::uint8_t>(put.in_pairs >> (V::bytes - 1));
        p.carry = marks.seconds >> V::bytes;
        p.last = in[at + V::bytes - 1];
        p.at += V::bytes;
    }
    return block_end::input_end;
}

// Takes the CR LF at `stop`, where JIS output ends the line as it stands, with ESC ( B
// where a kanji run reaches it; any other stop ends the run.
template <bool must_settle>
[[gnu::always_inline]] inline stop_end take_jis_stop(const run_io& io, run_position& p, std::size_t stop)
{
    if (!is_cr_lf(io.in + stop) || (must_settle && p.line.unsettled && !p.line.settled))
        return stop_end::refused;
    std::uint8_t* end = io.out + p.shift + static_cast<std::ptrdiff_t>(stop);
    if (p.kanji != 0)
        end = put_escape(end, false);
    *end++ = line_feed;
    start_line_at(io, p, stop + 2, end);
    return stop_end::go_on;
}

// Whether the detector reads the part of a line before `stop`, which blocks took, as
// Shift JIS by its first pair alone: where the first 8-bit byte, a lead there, is one that
// only Shift JIS has and no UTF-8 lead, the rest does not count. Looked for in the line's
// first block only, where most lines have it: false where that does not tell.
[[gnu::always_inline]] inline bool opens_with_sjis_pair(const std::uint8_t* in, std::size_t n, std::size_t line_start,
                                                        std::size_t stop)
{
    static_assert(sjis_deciding_leads.last < utf8_leads.first);
    if (n - line_start < V::bytes)
        return false;
    const V::mask high = V::bits(V::eight_bit(V::load(in + line_start)));
    const std::size_t first = line_start + static_cast<unsigned>(std::countr_zero(high));
    return high != 0 && first < stop && sjis_deciding_leads.holds(in[first]);
}

// Takes the character at `stop`, which the blocks do not convert, in the run of
// convert_line_run; lfs_from_stop are the line ends of its block from it on.
// read_before(line_start, stop) is what the detector reads the line before it as; next_code, set where the run ends, the
// line's code where the run knows it.
template <text_code from, text_code to, bool crlf, bool must_settle, typename ReadBefore>
[[gnu::always_inline]] inline stop_end take_stop(const run_io& io, run_position& p, widened_line& widened, std::size_t stop,
                                                 V::mask lfs_from_stop, ReadBefore read_before, text_code& next_code)
{
    if constexpr (to == code_jis)
        return take_jis_stop<must_settle>(io, p, stop);
    const std::uint8_t* const in = io.in;
    if constexpr (from == code_sjis && !crlf) {
        // A half-width katakana in a line the detector reads as Shift JIS is widened where
        // it stands, with a sound mark after it; blocks go on from the next character.
        // Their bytes are read again, rather than the converted block from memory, where a
        // load across the store before it would wait for the store.
        if (is_sjis_kana(in[stop]) &&
            (must_settle ? p.line.settled
                         : widened.line == p.line_start ||
                               (stop != p.line_start && opens_with_sjis_pair(in, io.n, p.line_start, stop)) ||
                               read_before(p.line_start, stop) == from)) {
            if (widened.line != p.line_start) {
                widened.line = p.line_start;
                widened.shift = p.shift;
            }
            if (widened.steps == nullptr)
                widened.steps = kana_steps<to>(io.utf8_table);
            // In the two-byte codes a run of them at once, as the blocks would stop at each,
            // as far as the blocks would go on; for UTF-8 output the loop made the run's
            // blocks dearer than the stops it saved.
            p.at = stop;
            do {
                std::uint8_t* const kana_out = io.out + p.shift + static_cast<std::ptrdiff_t>(p.at);
                p.at += put_widened_kana<to>(in + p.at, kana_out, widened.steps, p.shift);
            } while (to != code_utf8 && io.n - p.at >= block_reach<to> && is_sjis_kana(in[p.at]));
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
    if (rest_of_line_notes != nullptr) [[unlikely]]
        rest_of_line_notes->push_back(in + p.line_start);
    std::uint8_t* end = write_rest_of_line<from, to>(io.out + p.shift + static_cast<std::ptrdiff_t>(stop), rest);
    *end++ = line_feed;
    start_line_at(io, p, lf + 1, end);
    return stop_end::go_on;
}

}  // namespace line_runs
