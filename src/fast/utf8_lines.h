// The runs of whole lines that the detector reads as UTF-8, with the lines of ASCII or not
// text among them, one line at a time: each line is read by the detector and written by the
// line loop straight from the input block, without the line reader's steps in between.
// Included by every level's file after the line loop and the parts of the runs, inside its
// namespace.
//
// Rules restated here, and where each is stated:
//   the text-mode line rules: CR of a CR LF dropped,
//   0x0D and 0x1A elsewhere left to the line reader   front/line_io.h, as fast/line_rule.h
//   which lines go out as they came in                 front/convert_line.h (is_copied)

// What became of one line of a UTF-8 run.
enum class utf8_line_taken { taken, refused, full };

// Takes the line in[at..lf), lf its 0x0A, to out + written, moving written past it and its
// 0x0A, and into the line context: refused where it is a line of another code (code, where
// the detector decides it) or holds a 0x0D or 0x1A the line reader has to see; full where
// its output might not fit in room. Neither changes anything. Forced, a line with a byte
// from 0x80 up or an ESC is UTF-8.
template <text_code to>
utf8_line_taken take_utf8_line(const std::uint8_t* in, std::size_t at, std::size_t lf, std::uint8_t* out,
                               std::size_t& written, std::size_t room, text_code& code, line_context& context,
                               bool forced)
{
    std::string_view line;
    if (!line_as_read(in, at, lf, line)) {
        code = code_undecided;
        return utf8_line_taken::refused;
    }
    line_context after = context;
    code = forced ? forced_line_code(line, code_utf8) : after.read(judge_line_code(line, 0));
    if (code != code_utf8 && code != code_ascii && code != code_not_text)
        return utf8_line_taken::refused;
    if (written + output_room(to, line.size()) > room)
        return utf8_line_taken::full;
    context = after;
    std::uint8_t* o = out + written;
    if (code == code_utf8) {
        o = write_line(o, line, code_utf8, to);
    } else if (code == code_not_text && replace_broken_bytes) {
        o = put_copied_line(o, line, to);
    } else {
        std::memcpy(o, line.data(), line.size());
        o += line.size();
    }
    *o++ = line_feed;
    written = static_cast<std::size_t>(o - out);
    return utf8_line_taken::taken;
}

namespace line_runs {

// The lines of a run of UTF-8 lines from p.line_start on that are UTF-8, ASCII or not text,
// one at a time, which moves p past them (its line_shift the output of its line start, less
// it): up to a line of another code, setting next_code where the detector decides it, and
// before a line whose output might not fit. Where the level has UTF-8 blocks they come
// first, and leave the lines of the last block to this.
template <text_code to>
[[gnu::always_inline]] inline block_end take_utf8_lines(const run_io& io, run_position& p, text_code& next_code,
                                                       line_context& context)
{
    const std::size_t room = run_room(to, io.n);
    std::size_t at = p.line_start;
    auto written = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + p.line_shift);
    block_end ended = block_end::input_end;
    for (;;) {
        const auto* const found = static_cast<const std::uint8_t*>(std::memchr(io.in + at, line_feed, io.n - at));
        if (found == nullptr)
            break;
        const auto lf = static_cast<std::size_t>(found - io.in);
        const utf8_line_taken taken =
            take_utf8_line<to>(io.in, at, lf, io.out, written, room, next_code, context, io.forced);
        if (taken != utf8_line_taken::taken) {
            ended = taken == utf8_line_taken::refused ? block_end::refused : block_end::full;
            break;
        }
        at = lf + 1;
    }
    p.line_start = at;
    p.line_shift = static_cast<std::ptrdiff_t>(written) - static_cast<std::ptrdiff_t>(at);
    return ended;
}

}  // namespace line_runs
