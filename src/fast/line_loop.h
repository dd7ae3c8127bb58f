// The line loop of the fast path: the reference loop's steps with the reader known at
// compile time, so that reader, normalisation and emission fold into one loop body, with
// runs of printable ASCII copied whole, other runs of steps done by pair table lookups and
// characters that keep their length done by block kernels. Included by each instruction
// set's file inside its own namespace, after it has said which block kernels it has:
//   level_has_blocks, narrow_blocks<from, to>   blocks of 16 bytes
//   level_has_wide_blocks, wide_blocks<from, to> blocks of 32 bytes, then of 16
//
// Rules restated here, and where each is stated:
//   the loop: read, skip a code of 0, normalise a copy, emit,
//   and no byte past the end of the line joins a character     reference/plain_writers.cpp
//   a printable ASCII byte that reads as itself goes out as its
//   own byte when it is in the set of the one before           write/*_steps.h
//   what a reader's state allows (printable_set, pair tables)  read/reading.h, each reader

// The bytes of a code point table entry stored at out, all three whether or not all count
// (and a fourth, overwritten later), out moved past those that count.
inline void put_code_point_entry(direct_output& out, std::uint32_t entry)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.at, &entry, 4);  // the first in the low byte
    } else {
        for (unsigned i = 0; i < 3; ++i)
            out.at[i] = static_cast<std::uint8_t>(entry >> (8 * i));
    }
    out.at += step_length(entry);
}

// What a reader's step that left record after used bytes writes: with --replace, a
// replacement for each broken byte (broken, where the caller has found them, else by
// broken_bytes_of); nothing for a code of 0 (an escape, a shift code or 0x00); else the
// character, normalised.
template <typename Writer>
[[gnu::always_inline]] inline void put_read_step(Writer& writer, direct_output& out, const code_char& record, std::size_t used, std::size_t broken)
{
    if (replace_broken_bytes) [[unlikely]] {
        broken = broken != 0 ? broken : broken_bytes_of(record, used);
        if (broken != 0) {
            put_replacements(writer, out, broken);
            return;
        }
    }
    if (record.code != 0) {
        code_char character = record;  // the reader's record keeps its shift state
        normalize_char(character);
        writer.emit(character, out);
    }
}

// Writes the three-byte UTF-8 characters from at on, as long as they come, and returns
// where they end: E1..EC and EE, EF with two continuations, whose every sequence is
// well-formed, less EF BD and EF BE, where the half-width katakana are. Each takes one
// lookup in the code point table and a store of its bytes, of which its length count.
// A combining sound mark ends the run before the character it follows, which the reader
// then reads with it: the character's bytes written are taken back, so that lines without
// such marks pay one compare a character for them. The output position is the run's own
// while it goes, so that it stays in a register rather than in out, and the end of the
// run is one compare with the last place a character can start.
template <typename Writer>
inline const std::uint8_t* put_utf8_run(const std::uint8_t* at, const std::uint8_t* end, Writer& writer, direct_output& out)
{
    if (end - at < 3)
        return at;
    const std::uint32_t* const table = code_point_table<Writer>();
    const std::uint8_t* const start = at;
    const std::uint8_t* const last = end - 3;  // where the last character can start
    direct_output run_out{out.at};
    while (at <= last) {
        const std::uint8_t b0 = at[0];
        const std::uint8_t b1 = at[1];
        const std::uint8_t b2 = at[2];
        const bool plain_lead = in_range(b0, 0xE1, 0xEC) || (in_range(b0, 0xEE, 0xEF) && !(b0 == 0xEF && (b1 == 0xBD || b1 == 0xBE)));
        if (!plain_lead || !is_utf8_continuation(b1) || !is_utf8_continuation(b2))
            break;
        const std::uint32_t code_point = utf8_code_point(at, 3);
        const std::uint32_t entry = table[code_point];
        if (entry == combining_mark_step) [[unlikely]] {
            // The set the character switched to stays: the reader's step gives the same.
            if (at != start) {
                at -= 3;
                run_out.at -= step_length(table[utf8_code_point(at, 3)]);
            }
            break;
        }
        writer.switch_set(step_set(entry), run_out);
        put_code_point_entry(run_out, entry);
        at += 3;
    }
    out.at = run_out.at;
    return at;
}

// Writes the line at out, which must have output_room(Writer::encoding, size) bytes, and
// returns the end. Either kind of run has a loop of its own, whose branches keep going the
// same way within a run. Kept out of line: inlined into the line loop, three of them crowd
// its registers. With wide, runs of blocks start with 32-byte ones.
template <typename Reading, typename Writer, bool wide = false>
[[gnu::noinline]] std::uint8_t* reencode_at(std::uint8_t* at_out, std::string_view line, Writer writer)
{
    // Long lines, where 32-byte blocks pay for the call that reaches them, are converted by
    // the version that has them; the version for the others stays as lean as it can.
    constexpr std::size_t wide_line = 64;
    constexpr bool blocks = level_has_blocks && has_pair_blocks(Reading::encoding, Writer::encoding);
    if constexpr (!wide && blocks && level_has_wide_blocks) {
        if (line.size() >= wide_line)
            return reencode_at<Reading, Writer, true>(at_out, line, writer);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    const std::uint32_t* table = nullptr;
    if constexpr (Reading::has_pair_table)
        table = pair_table<Reading, Writer>();
    direct_output out{at_out};
    code_char record{set_ascii, 0};

    // One run or one step from at. Runs and pair table steps read nothing at or after end,
    // so they may go on into the last look_ahead bytes of the line, where a decoded step
    // may not start.
    const auto step = [&](const std::uint8_t* at, const std::uint8_t* end) -> const std::uint8_t* {
        if constexpr (blocks) {
            // Blocks of characters that keep their length. The character they stop at goes
            // on below, unless a decoded step could not start there.
            if (Reading::pair_table_applies(record) && end - at >= 17) {
                if (wide && end - at >= 33)
                    wide_blocks<Reading::encoding, Writer::encoding>(at, out.at, end);
                else
                    narrow_blocks<Reading::encoding, Writer::encoding>(at, out.at, end);
                if (end - at <= static_cast<std::ptrdiff_t>(Reading::look_ahead))
                    return at;
            }
        }
        if constexpr (Reading::encoding == code_utf8) {
            // Runs of three-byte characters, the bulk of Japanese text, by the code point
            // table; the others, half-width katakana among them, by the reader below.
            if (const std::uint8_t* const after = put_utf8_run(at, end, writer, out); after != at)
                return after;
        }
        const std::uint32_t plain = Reading::printable_set(record);
        const auto starts_plain_run = [&](std::uint8_t b) {
            return in_range(b, 0x20, 0x7E) && plain != no_printable_set;
        };
        if (starts_plain_run(at[0])) {
            writer.switch_set(plain, out);  // the first may switch the set
            const std::size_t run = put_printable_run(out, at, static_cast<std::size_t>(end - at));
            record = {plain, at[run - 1]};
            return at + run;
        }
        if (Reading::has_pair_table && Reading::pair_table_applies(record)) {
            const auto put = [&](std::uint32_t entry) {
                if (step_length(entry) != 0)
                    writer.switch_set(step_set(entry), out);
                put_step<Writer>(out, entry, step_length(entry));
            };
            const std::uint8_t* const from = at;
            const std::uint8_t* const limit = end - 1;
            while (at < limit) {
                std::uint32_t entry = table[pair_at(at)];
                // Runs of pairs get a loop of their own, which steps by a constant: the
                // next lookup then starts before this one has arrived. Within it, pairs
                // that write two bytes in the set already current need no more checks.
                while (step_consumed(entry) == 2) {
                    put(entry);
                    at += 2;
                    const std::uint32_t same = same_set_pair(writer);
                    for (;;) {
                        if (at >= limit)
                            return at;
                        entry = table[pair_at(at)];
                        if ((entry & same_set_pair_bits<Writer>) != same)
                            break;
                        put_step<Writer>(out, entry, pair_output<Writer>);
                        at += 2;
                    }
                }
                if (entry == uncovered_step || starts_plain_run(at[0]))
                    break;
                put(entry);
                at += 1;
            }
            if (at != from)
                return at;
        }
        std::size_t used = Reading::decode(at, record);
        std::size_t broken = 0;
        if constexpr (Reading::encoding == code_jis) {
            // Only a JIS kanji byte can reach past the end: it passes on alone, broken.
            if (at + used > end) {
                record = {set_byte, at[0]};
                used = 1;
                broken = 1;
            }
        }
        put_read_step(writer, out, record, used, broken);
        return at + used;
    };

    // Steps look ahead and must see 0 past the end: those that start in the last
    // look_ahead bytes read from a zero-padded copy.
    constexpr std::size_t look_ahead = Reading::look_ahead;
    const std::size_t body_end = length > look_ahead ? length - look_ahead : 0;
    const std::uint8_t* at = bytes;
    while (at < bytes + body_end)
        at = step(at, bytes + length);
    if (at < bytes + length) {
        std::uint8_t tail[2 * look_ahead + 2] = {};
        // At most look_ahead bytes, as the steps above stop only past body_end; said again
        // for the compiler, which cannot see it through the blocks.
        const std::size_t tail_length = std::min(static_cast<std::size_t>(bytes + length - at), look_ahead);
        std::memcpy(tail, at, tail_length);
        const std::uint8_t* tail_at = tail;
        // A pair table step may read the 0 past the end where no pair takes it as a byte of
        // its own: in every reader but JIS's, whose kanji bytes pair with anything.
        constexpr std::size_t pair_past_end = Reading::encoding == code_jis ? 0 : 1;
        while (tail_at < tail + tail_length)
            tail_at = step(tail_at, tail + tail_length + pair_past_end);
    }
    writer.end_line(out);
    return out.at;
}

// The fast path of one line read in line_code (code_jis, code_euc, code_utf8, anything else
// Shift JIS). A UTF-8 line written as UTF-8 is copied, as its rule says.
template <typename Writer>
std::uint8_t* write_line_as(std::uint8_t* out, std::string_view line, text_code line_code, Writer writer)
{
    switch (line_code) {
    case code_jis: return reencode_at<jis_reading>(out, line, writer);
    case code_euc: return reencode_at<euc_reading>(out, line, writer);
    case code_utf8:
        if constexpr (Writer::encoding == code_utf8) {
            direct_output copied{out};
            if (replace_broken_bytes) [[unlikely]]
                copy_utf8_line_around(line, copied, [&writer](direct_output& to) { put_replacements(writer, to, 1); });
            else
                copy_utf8_line(line, copied);
            return copied.at;
        } else {
            return reencode_at<utf8_reading>(out, line, writer);
        }
    default: return reencode_at<sjis_reading>(out, line, writer);
    }
}

// The same for the writer of output_code (code_jis, code_euc, code_utf8, anything else
// Shift JIS).
inline std::uint8_t* write_line(std::uint8_t* out, std::string_view line, text_code line_code, text_code output_code)
{
    switch (output_code) {
    case code_jis: return write_line_as(out, line, line_code, jis_steps{});
    case code_euc: return write_line_as(out, line, line_code, euc_steps{});
    case code_utf8: return write_line_as(out, line, line_code, utf8_steps{});
    default: return write_line_as(out, line, line_code, sjis_steps{});
    }
}
