// The steps of the runs of JIS lines: the blocks between escapes, in ASCII or in a kanji
// run, the escapes between them, and the line end or other byte at their stop.
//   the JIS escapes of kanji and ASCII, and that a
//   kanji run takes its bytes in pairs                read/jis.h

namespace line_runs {

// Takes the escape of one of the two sets at in[stop], an ESC with two bytes after it, if it
// is one: it writes nothing, and the blocks go on after it.
[[gnu::always_inline]] inline bool take_escape(const std::uint8_t* in, run_position& p, std::size_t stop,
                                               std::size_t& escaped_line)
{
    const std::uint8_t b1 = in[stop + 1];
    const std::uint8_t b2 = in[stop + 2];
    const bool to_kanji = b1 == '$' && (b2 == 'B' || b2 == '@');
    if (!to_kanji && !(b1 == '(' && (b2 == 'B' || b2 == 'J')))
        return false;
    p.kanji = to_kanji;
    escaped_line = p.line_start;
    p.at = stop + 3;
    p.shift -= 3;
    return true;
}

// Whole blocks go after an escape that lies this far into a run (past its first byte, which
// they read the byte before of), or past where they last stopped: a run of a line or two,
// as in text of mixed codes, mostly ends within a step of two blocks, which would then be
// taken again by the steps below.
inline constexpr std::size_t whole_jis_blocks_after = 8 * V::bytes;

// Converts the blocks of a run of JIS lines from p.at on, in ASCII or, with p.kanji, in a
// kanji run, and moves p past them; at a stop, sets stop. An escape stops a block, and the
// blocks go on after it where it is one of the two sets (escaped_line, the start of the last
// line with one, as take_jis_escape keeps it). A byte that is neither printable ASCII, TAB
// nor a line end stops them, and in a kanji run a TAB or a line end: in a kanji run they
// come between pairs only.
template <text_code to>
[[gnu::always_inline]] inline block_end take_jis_blocks(const run_io& io, run_position& p, std::size_t& stop,
                                                        std::size_t& escaped_line)
{
    const std::uint8_t* const in = io.in;
    // Where the vector type packs, whole blocks go after an escape, two a step with their
    // escapes in them, without a branch for each escape (escapes come at random, as kanji
    // runs in Japanese text are short), until a step holds any other byte: from there the
    // steps below go on, which stop at each escape.
    std::size_t whole_from = whole_jis_blocks_after;
    while (io.n - p.at >= V::bytes + 1) {
        const std::size_t at = p.at;
        const V::reg v = V::load(in + at);
        std::uint8_t* const o = io.out + p.shift + static_cast<std::ptrdiff_t>(at);
        V::mask stops;
        if (to == code_utf8 && p.kanji != 0) {
            // Each pair is its pair table entry, written as three bytes where each is.
            stops = jis_kanji_marks<V>(v).stops;
            const std::size_t done = first_bit(stops);
            const auto pairs = static_cast<unsigned>(done / 2);
            const std::uint8_t* pairs_end = nullptr;
            bool all_three = false;
            if constexpr (V::gathers) {
                all_three = true;
                pairs_end = put_three_byte_pairs(in + at, pairs, io.utf8_table, o, all_three);
            }
            if (!all_three)  // with each pair's own count
                pairs_end = put_utf8_pairs(in + at, pairs, io.utf8_table, o);
            p.shift = (pairs_end - io.out) - static_cast<std::ptrdiff_t>(at + done);
        } else {
            V::reg converted = v;
            if (p.kanji != 0) {
                const block_marks<V> marks = jis_kanji_marks<V>(v);
                stops = marks.stops;
                const V::reg euc = V::or_(v, V::splat(0x80));
                converted = to == code_euc ? euc : euc_to_sjis<V>(euc, V::first_at_second(euc), marks);
            } else {
                // A TAB passes through as it is in every output code of these runs, and the
                // detector steps over it: only the reader's state after it changes, to one in
                // which printable ASCII still reads as itself.
                const V::mask lfs = V::bits(V::equal(v, line_feed));
                stops = ~(V::bits(V::or_(V::within(v, 0x20, 0x7E), V::equal(v, tab))) | lfs) & V::all;
                // Without a branch where the block has no stop, which is a coin toss.
                const auto before_stop = static_cast<V::mask>((std::uint64_t{1} << first_of(stops)) - 1);
                const V::mask line_ends = lfs & before_stop;
                pass_line_ends(p.line_start, at, line_ends);
                move_if_any(p.line_shift, p.shift, line_ends);
            }
            V::store(o, converted);
        }
        if (stops != 0) {
            // An escape goes on in the loop, which keeps its constants in registers.
            stop = at + static_cast<std::size_t>(std::countr_zero(stops));
            if (stop + 2 < io.n && in[stop] == esc && take_escape(in, p, stop, escaped_line)) {
                if constexpr (V::packs && to != code_utf8) {
                    if (p.at >= whole_from)
                        whole_from = take_whole_jis_blocks<to, V>(io, p, escaped_line) + whole_jis_blocks_after;
                }
                continue;
            }
            return block_end::stop;
        }
        p.at += V::bytes;
    }
    return block_end::input_end;
}

// Takes the character at `stop` in a run of JIS lines: the escapes of the two sets, which
// write nothing, and a line end that closes a kanji run or a CR LF, of which the line reader
// drops the 0x0D; any other ends the run. escaped_line is the start of the last line with an
// escape, which decides it; next_code, set where the run ends, the line's code where the run
// knows it.
[[gnu::always_inline]] inline stop_end take_jis_escape(const run_io& io, run_position& p, std::size_t stop,
                                                       std::size_t& escaped_line, text_code& next_code)
{
    const std::uint8_t* const in = io.in;
    if (stop + 2 >= io.n)
        return stop_end::input_end;
    if (in[stop] == esc) {
        if (take_escape(in, p, stop, escaped_line))
            return stop_end::go_on;
    } else if ((in[stop] == line_feed && p.kanji != 0) || is_cr_lf(in + stop)) {
        std::uint8_t* const end = io.out + p.shift + static_cast<std::ptrdiff_t>(stop);
        *end = line_feed;
        start_line_at(io, p, stop + (in[stop] == carriage_return ? 2 : 1), end + 1);
        return stop_end::go_on;
    }
    // Before the stop the line holds printable ASCII and escapes, the first of which
    // decides it; without one, the item at the stop may.
    next_code = escaped_line == p.line_start ? code_jis : code_of_item(in + stop, io.n - stop);
    return stop_end::refused;
}

}  // namespace line_runs
