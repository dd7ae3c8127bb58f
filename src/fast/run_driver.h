// The run of lines: one driver for every code a run reads and writes, which takes blocks
// up to a stop and the character at the stop by the steps of the run's code, and tells how
// far the run got. Written over the vector type V, after the steps it takes.

// Converts the whole lines at the start of in[0..n) that the detector reads in `from`, to
// out, which has run_room(to, n) bytes; returns their size and that of their output, line
// ends included (both 0 when the first is no such line). The bytes written after that output
// are not output.
// - Shift JIS and EUC-JP: characters that keep their length go by blocks; once a line has a
//   pair that settles its code, the rest of it from the first other character on goes
//   through the fast path of the re-encoding loop, but in JIS, which writes ESC $ B before
//   each kanji run and ESC ( B after it, or before the line end that closes it, and takes
//   such lines only. With must_settle, a line whose pairs both codes allow is left out: the
//   detector reads it in the input assumption, which is not `from`. With crlf, the 0x0D of
//   each CR LF is dropped inside the blocks; without, the run ends at the first CR LF,
//   telling so, but in JIS, which drops it at the stop either way.
// - JIS: lines of JIS or ASCII that hold only printable ASCII, kanji pairs and the escapes
//   ESC $ B, ESC $ @, ESC ( B and ESC ( J. Such a line is JIS if it has an escape, since its
//   first escape decides it, and ASCII otherwise, which reads as itself. Each stretch
//   between escapes goes by blocks; a CR LF is taken either way.
template <text_code from, text_code to, bool crlf, bool must_settle>
[[gnu::noinline]] run_extent convert_line_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out, run_mode mode)
{
    const bool after_utf8 = mode.after_utf8;
    using namespace line_runs;
    static_assert(!(crlf && (to == code_jis || from == code_jis || from == code_utf8)) &&
                  !(must_settle && (from == code_jis || from == code_utf8)));
    using reading = std::conditional_t<from == code_jis, jis_reading,
                                       std::conditional_t<from == code_sjis, sjis_reading, euc_reading>>;
    // A block, read again after each dropped CR or switch. Only its first half is stored to;
    // the rest, read past it, is zeros, set by one store rather than a call of memset at
    // every run.
    alignas(V::bytes) std::uint8_t scratch[2 * V::bytes];
    V::store_aligned(scratch + V::bytes, V::zero());
    const run_io io{in, n, out, to == code_utf8 && from != code_utf8 ? pair_table<reading, utf8_steps>() : nullptr,
                    scratch, after_utf8, mode.forced};
    run_position p;
    std::size_t utf8_refused = SIZE_MAX;
    line_runs::utf8_check checked;
    widened_line widened;
    std::size_t escaped_line = SIZE_MAX;  // JIS: the start of the last line with an escape
    text_code next_code = code_undecided;
    const auto line_extent = [&widened, &next_code](const run_position& at, bool has_refused, bool at_crlf = false) {
        const std::ptrdiff_t line_output =
            static_cast<std::ptrdiff_t>(at.line_start) + (follows_line_output<from, to, crlf> ? at.line_shift
                                                          : at.line_start == widened.line         ? widened.shift
                                                                                                  : at.shift);
        return run_extent(at.line_start, static_cast<std::size_t>(line_output), has_refused, at_crlf, next_code);
    };
    // What the detector reads the part of the line before a stop as (ASCII when it is empty),
    // kept so as not to read it twice.
    struct {
        std::size_t stop = SIZE_MAX;
        text_code code = code_undecided;
    } before_stop_read;
    [[maybe_unused]] const auto read_before = [in, &before_stop_read](std::size_t line_start, std::size_t stop) {
        if (before_stop_read.stop != stop) {
            before_stop_read.stop = stop;
            before_stop_read.code =
                stop == line_start ? code_ascii
                                   : detect_line_code({reinterpret_cast<const char*>(in + line_start), stop - line_start}, 0);
        }
        return before_stop_read.code;
    };
    // UTF-8 lines: the blocks of the level, where it has them, then the lines one at a time.
    // They keep the line context as they go.
    if constexpr (from == code_utf8) {
        line_context context{after_utf8};
        block_end ended = block_end::input_end;
        if constexpr (level_has_utf8_blocks)
            ended = take_utf8_blocks<to>(io, p, next_code, context);
        if (ended == block_end::input_end)
            ended = take_utf8_lines<to>(io, p, next_code, context);
        return line_extent(p, ended == block_end::refused).with_after_utf8(context.after_utf8);
    }
    for (;;) {
        // The blocks look for the start of a UTF-8 line past their first byte (the one after
        // a block is the next one's first): at the input's start and after a line taken at a
        // stop, the first is looked at here, and only a line that opens with a lead is read
        // on by the call, which the run pays at nearly every line of a file that changes code
        // at every line. Lines of JIS runs are 7-bit.
        if constexpr (from != code_jis) {
            if (p.at == p.line_start && p.at < n && counts_as_utf8_lead<from>(in[p.at]) &&
                utf8_line_starts<from>(in, p.at, n, after_utf8))
                return line_extent(p, true);
            if (checked.wanted)
                checked.make(in, n, p.line_start, utf8_refused, after_utf8);
        }
        // Blocks from a character start until a stop; the loop makes no call but the UTF-8
        // check, and that only where it pays, so that its constants stay in registers.
        std::size_t stop = n;
        V::mask lfs_from_stop = 0;
        block_end ended;
        if constexpr (from == code_jis)
            ended = take_jis_blocks<to>(io, p, stop, escaped_line);
        else
            ended = take_blocks<from, to, crlf, must_settle>(io, p, utf8_refused, checked, stop, lfs_from_stop);
        if (ended == block_end::refused)
            return line_extent(p, true);
        if (ended == block_end::check)
            continue;
        if (ended == block_end::input_end || ended == block_end::full)
            return line_extent(p, false);
        stop_end at_stop;
        if constexpr (from == code_jis)
            at_stop = take_jis_escape(io, p, stop, escaped_line, next_code);
        else
            at_stop = take_stop<from, to, crlf, must_settle>(io, p, widened, stop, lfs_from_stop, read_before, next_code);
        switch (at_stop) {
        case stop_end::go_on: break;
        case stop_end::at_crlf: return line_extent(p, false, true);
        case stop_end::refused: return line_extent(p, true);
        case stop_end::input_end: return line_extent(p, false);
        }
    }
}
