// Runs of whole lines that the detector reads as UTF-8, with the lines of ASCII or not text
// among them: each line is read by the detector and written by the line loop straight
// from the input block, without the line reader's steps in between. Included by every
// level's file after the line loop, inside its namespace.
//
// Rules restated here, and where each is stated:
//   the text-mode line rules: CR of a CR LF dropped,
//   0x0D and 0x1A elsewhere left to the line reader   front/line_io.h, as fast/line_rule.h
//   which lines go out as they came in                 front/convert_line.h (is_copied)

// What became of one line of a UTF-8 run.
enum class utf8_line_taken { taken, refused, full };

// Takes the line in[at..lf), lf its 0x0A, to out + written, moving written past it and its
// 0x0A: refused where it is a line of another code (code, where the detector decides it)
// or holds a 0x0D or 0x1A the line reader has to see; full where its output might not fit
// in room. Neither changes anything.
template <text_code to>
utf8_line_taken take_utf8_line(const std::uint8_t* in, std::size_t at, std::size_t lf, std::uint8_t* out,
                               std::size_t& written, std::size_t room, text_code& code)
{
    std::string_view line;
    if (!line_as_read(in, at, lf, line)) {
        code = code_undecided;
        return utf8_line_taken::refused;
    }
    code = detect_line_code(line, 0);
    if (code != code_utf8 && code != code_ascii && code != code_not_text)
        return utf8_line_taken::refused;
    if (written + output_room(to, line.size()) > room)
        return utf8_line_taken::full;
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

// Converts the whole lines of in[at..n) that are UTF-8, ASCII or not text, to out + written,
// where out has run_room(to, n) bytes; returns the size of the lines from in[0] on and of
// their output, as the other runs do. It ends at a line of another code, telling the code
// where the detector decides it, and before a line whose output might not fit.
template <text_code to>
run_extent convert_utf8_lines_from(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t at,
                                   std::size_t written)
{
    const std::size_t room = run_room(to, n);
    for (;;) {
        const auto* const found = static_cast<const std::uint8_t*>(std::memchr(in + at, line_feed, n - at));
        if (found == nullptr)
            return run_extent(at, written, false);
        const auto lf = static_cast<std::size_t>(found - in);
        text_code code = code_undecided;
        const utf8_line_taken taken = take_utf8_line<to>(in, at, lf, out, written, room, code);
        if (taken != utf8_line_taken::taken)
            return run_extent(at, written, taken == utf8_line_taken::refused, false, code);
        at = lf + 1;
    }
}

// The run of UTF-8 lines one line at a time, for the levels without blocks of them.
template <text_code to>
[[gnu::noinline]] run_extent convert_utf8_line_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    return convert_utf8_lines_from<to>(in, n, out, 0, 0);
}
