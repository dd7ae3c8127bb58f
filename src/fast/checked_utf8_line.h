// The writing of the UTF-8 lines that the blocks of a run checked: well-formed, no control
// but TAB, so that each character's lead gives its length and no byte needs a check.
// Included by utf8_blocks.h, inside the level's namespace, after the line loop.
//
// Rules restated here, and where each is stated:
//   a character of three bytes reads as its code point's
//   entry (code_point_table.h), but a half-width katakana
//   or one with a combining sound mark after it        read/utf8.h (read_utf8)
//
// The steps read nothing past readable_end and write within the room of a run even where
// the input changed after the blocks checked it (a mapped file): then only the output is
// wrong. Each byte read writes at most max_run_growth bytes, and no step goes on past the
// end of its lines.

// The writer of the run's output code, which is not UTF-8.
template <text_code to>
using checked_line_writer = std::conditional_t<to == code_jis, jis_steps, std::conditional_t<to == code_euc, euc_steps, sjis_steps>>;

// Writes the three-byte characters from at on, before end, as long as they come, by table
// (the code point table of Writer), and returns where they end, which an LF before end
// does; where a character is one that the reader takes with what is next to it, to_reader,
// and it ends before the character before it, which may fold it in (put_utf8_run takes the
// same step back). Where the vector type decodes them, ten at a time while readable_end is
// 31 bytes on or more. For a writer with a shift state, mostly an entry consumes three
// bytes (it is no reader_step) and is in the set already current: one compare tells both,
// for the ten at once where the vector type gathers. Shift JIS and EUC-JP keep a lookup
// per character: their compares mispredict less than the gathers cost.
template <typename Writer, typename W = V>
[[gnu::always_inline]] inline const std::uint8_t* put_checked_three_bytes(const std::uint8_t* at, const std::uint8_t* end,
                                                                         const std::uint8_t* readable_end,
                                                                         const std::uint32_t* table, Writer& writer,
                                                                         direct_output& out, bool& to_reader)
{
    const std::uint8_t* const start = at;
    direct_output run_out{out.at};
    constexpr std::uint32_t usual_bits = 3u << consumed_shift | (has_shift_state<Writer> ? 7u << set_shift : 0);
    const auto usual_of = [&] {
        if constexpr (has_shift_state<Writer>)
            return 3u << consumed_shift | writer.last_set << set_shift;
        else
            return 3u << consumed_shift;
    };
    std::uint32_t usual = usual_of();
    // Writes the character whose code point is given, at; false where the reader takes it.
    const auto put = [&](std::uint32_t code_point) {
        const std::uint32_t entry = table[code_point];
        if constexpr (has_shift_state<Writer>) {
            if ((entry & usual_bits) == usual) [[likely]] {
                put_code_point_entry(run_out, entry);
                at += 3;
                return true;
            }
        }
        if (entry == reader_step) [[unlikely]] {
            if (at != start) {
                at -= 3;
                run_out.at -= step_length(table[utf8_code_point(at, 3)]);
            }
            to_reader = true;
            return false;
        }
        writer.switch_set(step_set(entry), run_out);
        if constexpr (has_shift_state<Writer>)
            usual = usual_of();
        put_code_point_entry(run_out, entry);
        at += 3;
        return true;
    };
    if constexpr (W::decodes_three_bytes && W::gathers && has_shift_state<Writer>) {
        // JIS: ten at a time where all of them write two bytes in the current set, which
        // spares a compare per character that a set switch mispredicts. The first goes by
        // its own step, as it may switch the set; after ten, one that does not write two
        // bytes in the current set goes by its own step, and those after it start the
        // next ten.
        constexpr std::uint32_t pair_bits = usual_bits | 3u << length_shift;
        if (readable_end - at >= 31 && !put(utf8_code_point(at, 3))) {
            out.at = run_out.at;
            return at;
        }
        while (readable_end - at >= 31) {
            unsigned count = 0;
            const unsigned passed = W::put_three_byte_pairs(at, table, pair_bits, usual | 2u << length_shift, run_out.at, count);
            run_out.at += 2 * count;
            at += 3 * count;
            if (passed != count) [[unlikely]] {
                run_out.at -= 2 * (count - passed);
                at -= 3 * (count - passed);
                if (!put(utf8_code_point(at, 3))) {
                    out.at = run_out.at;
                    return at;
                }
            } else if (count < 10) {
                break;
            }
        }
    } else if constexpr (W::decodes_three_bytes && !has_shift_state<Writer>) {
        // No shift state: an entry is written as it is, and the input moves once for the
        // characters written, which keeps the step per character short. A character that
        // the reader takes goes by put, which steps back over the one before it.
        while (readable_end - at >= 31) {
            std::uint16_t code_points[13];
            const unsigned count = W::three_byte_code_points(at, code_points);
            unsigned written = 0;
            for (; written < count; ++written) {
                const std::uint32_t entry = table[code_points[written]];
                if (entry == reader_step) [[unlikely]]
                    break;
                put_code_point_entry(run_out, entry);
            }
            at += 3 * written;
            if (written != count) [[unlikely]] {
                put(code_points[written]);
                out.at = run_out.at;
                return at;
            }
            if (count < 10) {
                out.at = run_out.at;
                return at;
            }
        }
    }
    while (at < end && (at[0] & 0xF0) == 0xE0) {
        if (!put((at[0] & 0x0Fu) << 12 | (at[1] & 0x3Fu) << 6 | (at[2] & 0x3Fu)))
            break;
    }
    out.at = run_out.at;
    return at;
}

// Copies the printable ASCII from at on, before end, of a checked line to out and returns
// its count: a block a step where readable_end allows, LF among it, else by words without
// LF. A block step may store V::bytes past its output, which lie within the room of the
// bytes it reads. With tells_lines, crossed_line tells where a block step copied an LF.
template <bool tells_lines, typename W = V>
[[gnu::always_inline]] inline std::size_t put_checked_ascii(direct_output& out, const std::uint8_t* at, const std::uint8_t* end,
                                                            const std::uint8_t* readable_end, bool& crossed_line)
{
    const std::uint8_t* const start = at;
    while (readable_end - at >= static_cast<std::ptrdiff_t>(W::bytes)) {
        const typename W::reg v = W::load(at);
        W::store(out.at, v);
        const typename W::reg lfs = W::equal(v, line_feed);
        // A checked line has no byte below 0x20 but TAB and LF: the run stops at TAB, DEL or
        // an 8-bit byte, the bytes outside LF..0x7E, which leaves few steps between the load
        // and the next position.
        const auto copied = static_cast<unsigned>(std::countr_zero(W::bits(W::outside(v, line_feed, 0x7E))));
        const auto run = std::min(copied, static_cast<unsigned>(std::min<std::ptrdiff_t>(end - at, W::bytes)));
        if constexpr (tells_lines)
            crossed_line |= (W::bits(lfs) & line_runs::bits_below(run)) != 0;
        out.at += run;
        at += run;
        if (run != W::bytes)
            return static_cast<std::size_t>(at - start);
    }
    direct_output words_out{out.at};  // its own, as put_printable_run takes its address
    const std::size_t words = at < end ? put_printable_run(words_out, at, static_cast<std::size_t>(end - at)) : 0;
    out.at = words_out.at;
    return static_cast<std::size_t>(at - start) + words;
}

// Writes the checked lines in[at..end), each with its LF, as Writer: at out, which has the
// room of a run for them, and returns the end of what it wrote; the bytes up to readable_end
// may be read, and table is Writer's code point table. Printable ASCII goes in runs, LF
// among it, characters of three bytes by table, the other characters of one, two or four
// bytes by the reader's step. From a character that the reader takes with what is next to it
// on, or one too near readable_end for the reader's step, the line loop writes the rest of
// its line. A line of ASCII goes out as it came in: it ends in no shift state of its own.
template <typename Writer>
[[gnu::noinline]] std::uint8_t* put_checked_utf8_lines(std::uint8_t* at_out, const std::uint8_t* at, const std::uint8_t* end,
                                                       const std::uint8_t* readable_end, const std::uint32_t* table)
{
    Writer writer{};
    // The output's end is held here and given to each step in an output of its own: one
    // whose address the steps that are no inlined code take would hold it in memory
    // throughout, and each step would wait for the last one's store.
    std::uint8_t* at_end = at_out;
    bool eight_bit = false;  // the line so far has a character from 0x80 up: it is no line of ASCII
    while (at < end) {
        const std::uint8_t b = at[0];
        bool to_reader = false;
        direct_output out{at_end};
        if (in_range(b, 0x20, 0x7E) || b == line_feed) {
            if constexpr (has_shift_state<Writer>) {
                // The end of a line in another set than ASCII, not by the run's switch.
                if (b == line_feed && writer.last_set != set_ascii) {
                    if (eight_bit)
                        writer.end_line(out);
                    writer = Writer{};
                }
            }
            writer.switch_set(set_ascii, out);
            bool crossed_line = false;
            std::size_t run = put_checked_ascii<has_shift_state<Writer>>(out, at, end, readable_end, crossed_line);
            if (run == 0) {  // an LF near readable_end, where the runs go by words
                out.put_byte(b);
                run = 1;
                crossed_line = true;
            }
            at += run;
            eight_bit = eight_bit && !crossed_line;
        } else if ((b & 0xF0) == 0xE0) {
            eight_bit = true;
            at = put_checked_three_bytes(at, end, readable_end, table, writer, out, to_reader);
        } else if (b < 0x80 || readable_end - at >= 4) {  // the reader's step reads four bytes at most
            eight_bit = eight_bit || b >= 0x80;
            code_char record{set_ascii, 0};
            const std::size_t used = utf8_reading::decode(at, record);
            put_read_step(writer, out, record, used, 0);
            at += used;
        } else {
            to_reader = true;
        }
        if (to_reader && at < end) [[unlikely]] {
            const auto* const lf = static_cast<const std::uint8_t*>(std::memchr(at, line_feed, static_cast<std::size_t>(end - at)));
            const std::uint8_t* const stop = lf != nullptr ? lf : end;
            const std::string_view rest(reinterpret_cast<const char*>(at), static_cast<std::size_t>(stop - at));
            out.at = reencode_at<utf8_reading>(out.at, rest, writer);
            writer = Writer{};
            eight_bit = false;
            if (lf != nullptr)
                out.put_byte(line_feed);
            at = lf != nullptr ? lf + 1 : end;
        }
        at_end = out.at;
    }
    return at_end;
}
