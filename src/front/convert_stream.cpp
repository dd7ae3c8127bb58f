// The line loop: runs of plain ASCII lines go out as they came in, and so do runs of UTF-8
// lines that UTF-8 output leaves as they are; runs of Japanese lines are converted in one go
// across their line ends, and the other lines one at a time, from the input block to the
// output buffer with no copy in between. Where the output's line end is CR LF, what the
// fast paths write goes through a buffer of their own, and each 0x0A out as CR LF.
#include "front/convert_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byte_words.h"
#include "fast/kernels.h"
#include "fast/text_scan.h"
#include "front/convert_line.h"
#include "read/utf8.h"
#include "copy/line_faults.h"
#include "write/replacement.h"
#include "write/output_growth.h"

namespace tavrik {

namespace {

std::uint8_t* put_line_end(std::uint8_t* at)
{
    std::memcpy(at, line_end.data(), line_end.size());
    return at + line_end.size();
}

// Where the fast paths put whole lines, each ending in 0x0A: straight into the output
// buffer where the output's line end is 0x0A; else into a buffer of its own, from which each
// 0x0A goes out as the line end.
class lines_out {
public:
    explicit lines_out(output_writer& out) : out_(out) {}

    // Room for n bytes, to be filled in place; commit(end) keeps those up to end.
    std::uint8_t* reserve(std::size_t n)
    {
        if constexpr (line_end == "\n")
            return out_.reserve(n);
        held_.resize(n);
        return held_.data();
    }
    void commit(std::uint8_t* end)
    {
        if constexpr (line_end == "\n") {
            out_.commit(end);
        } else {
            const auto size = static_cast<std::size_t>(end - held_.data());
            out_.commit(copy_with_line_end(out_.reserve(2 * size), held_.data(), size, line_end));
        }
    }
    void write(std::string_view lines)
    {
        if constexpr (line_end == "\n") {
            out_.write(lines);
        } else {
            const auto* const bytes = reinterpret_cast<const std::uint8_t*>(lines.data());
            out_.commit(copy_with_line_end(out_.reserve(2 * lines.size()), bytes, lines.size(), line_end));
        }
    }
    // Bytes of output the buffer takes before it is written, at the least.
    std::size_t room_left() const { return out_.room_left(); }

private:
    output_writer& out_;
    std::vector<std::uint8_t> held_;
};

// The runs of a stream, chosen once for each code a run is tried in: those of the two-byte
// codes by whether the line context is after a UTF-8 line and whether lines end in CR LF,
// as run_of chooses them without --from and --context, where a file that changes code at
// every line chooses one at each line; and whether a code has runs at all.
struct stream_runs {
    run_fn by_code[4][2][2] = {};  // [code - code_jis][after_utf8][crlf]
    bool has[4] = {};              // [code - code_jis]

    bool has_runs_from(text_code code) const { return code >= code_jis && has[code - code_jis]; }
};

// What the line loop knows of runs of lines.
struct run_state {
    text_code code;        // the code runs are tried in: that of the last line converted alone
    bool refused = false;  // the last run ended at the next line, which it does not take
    bool crlf = false;     // lines end in CR LF: runs drop the CRs inside their blocks
    // UTF-8 output: the last search for lines that stay as they are found many, so a run
    // that comes to a UTF-8 line leaves it to the next search.
    bool same_lines_pay = true;
    line_report* report = nullptr;  // counts each line the loop takes, where there is a report
    stream_runs runs{};
};

// While there is a report, the runs note in it the lines they write partly by the line
// loop's steps.
struct run_notes {
    explicit run_notes(line_report* report)
    {
        if (report != nullptr)
            rest_of_line_notes = &report->rest_of_line_starts();
    }
    ~run_notes() { rest_of_line_notes = nullptr; }
    run_notes(const run_notes&) = delete;
    run_notes& operator=(const run_notes&) = delete;
};

// What --from and --context ask of the reading, where `chosen` says either was given: the
// line loop without them is compiled without their steps.
template <bool chosen>
bool is_forced(const stream_reading& reading)
{
    return chosen && reading.forced != code_undecided;
}
template <bool chosen>
bool by_context(const stream_reading& reading)
{
    return chosen && reading.by_context;
}
template <bool chosen>
text_code assumed(const stream_reading& reading)
{
    return chosen ? reading.assumption() : reading.input_assumption;
}

// The run of lines in `from` to output_code as `reading` reads them in mode, the line
// context before them; with crlf, the one that drops the CRs. After a UTF-8 line, a line
// whose pairs both codes allow goes to the line loop too, so that the lines a run takes tell
// whether one settled its code (take_into_context); and so it does with settle_all, for the
// line loop to count it for a report.
template <bool chosen>
run_fn run_for_lines(text_code from, text_code output_code, const stream_reading& reading, run_mode mode, bool crlf,
                     bool settle_all)
{
    const fast_kernels& kernels = active_kernels();
    if (from == code_utf8)
        return kernels.utf8_runs[output_code - code_jis];
    const bool must_settle =
        settle_all || (!mode.forced && (from != assumed<chosen>(reading) || (mode.after_utf8 && from != code_jis)));
    return kernels.run_for(from, output_code, must_settle, crlf);
}

// The runs of a stream read without --from and --context.
stream_runs runs_of_stream(text_code output_code, const stream_reading& reading, bool settle_all)
{
    stream_runs runs{};
    for (const text_code from : {code_jis, code_sjis, code_euc, code_utf8}) {
        // UTF-8 lines at every level, the others where the level has runs of them.
        runs.has[from - code_jis] = from == code_utf8 || active_kernels().has_runs_for(from, output_code);
        if (!runs.has[from - code_jis])
            continue;
        for (const bool after_utf8 : {false, true}) {
            for (const bool crlf : {false, true})
                runs.by_code[from - code_jis][after_utf8][crlf] =
                    run_for_lines<false>(from, output_code, reading, run_mode{after_utf8, false}, crlf, settle_all);
        }
    }
    return runs;
}

// One run of the lines at the start of in[0..n) in `from`, to out. Once lines end in CR LF,
// two-byte runs drop their CRs themselves; before, the runs without that step, which are
// leaner, say when they meet one. With settle_all, a run takes no line that the detector
// leaves undecided, even in the input assumption: the line loop counts those for a report.
template <bool chosen>
run_extent run_of(const stream_runs& runs, text_code from, const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                  text_code output_code, const stream_reading& reading, bool& crlf, bool settle_all)
{
    const bool forced = is_forced<chosen>(reading);
    const run_mode mode{reading.context.after_utf8 && !forced, forced};
    // Without --from and --context, the stream's runs are chosen already.
    const auto run_for = [&](bool with_crlf) {
        if constexpr (chosen)
            return run_for_lines<chosen>(from, output_code, reading, mode, with_crlf, settle_all);
        else
            return runs.by_code[from - code_jis][mode.after_utf8][with_crlf];
    };
    // Runs of UTF-8 lines take CR LF either way.
    if (crlf || from == code_utf8)
        return run_for(crlf)(in, n, out, mode);
    run_extent done = run_for(false)(in, n, out, mode);
    if (done.crlf()) {
        crlf = true;
        if (done.in() == 0)
            done = run_for(true)(in, n, out, mode);
    }
    return done;
}

// Takes the lines of in[0..n), which a run of `from`, a two-byte code, took after a UTF-8
// line or in a context of the other code, into the reading. Such a run leaves out every
// line whose pairs both codes allow (see run_of), and ends at a UTF-8 line and at an
// ambiguous one: each of its lines with an 8-bit byte has a pair that settles its code as
// `from`.
void take_into_context(stream_reading& reading, text_code from, const std::uint8_t* in, std::size_t n)
{
    if (has_8_bit_byte(in, n)) {
        reading.context.after_utf8 = false;
        if (reading.by_context)
            reading.last_two_byte = from;
    }
}

// The code the detector gives the line at the start of bytes, when it ends there; its first
// `start` bytes are known to be printable ASCII. It only chooses the code a run is tried in,
// and runs check their lines themselves, so a 0x0D or 0x1A that the reader would take out of
// the line may stay in.
[[gnu::always_inline]] inline text_code code_of_first_line(std::string_view bytes, const stream_reading& reading,
                                                           std::size_t start = 0)
{
    const std::size_t lf = find_line_end(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return lf == bytes.size() ? code_not_text : reading.peek(judge_line_code(bytes.substr(0, lf), start));
}

// Whether the line at in[0..n) opens, at its first byte from 0x80 up, as UTF-8 lines do and
// lines of the other codes seldom do: with a well-formed sequence of three or four bytes,
// and no continuation byte after it. The line loop takes it as a guess at the code of a line
// that a run refused without telling it, to try a run of UTF-8 lines there before reading
// the line whole: that run reads each line itself, and tells the code of one it refuses.
// The first `first` bytes are printable ASCII; a line that ends the block is no guess.
bool opens_as_utf8(const std::uint8_t* in, std::size_t first, std::size_t n)
{
    constexpr std::size_t longest = 4;
    if (n - first <= longest || in[first] < 0x80)
        return false;
    const std::uint8_t* const p = in + first;
    const std::size_t length = is_plain_three_byte(p) ? 3 : utf8_sequence_length(p);
    return length >= 3 && !is_utf8_continuation(p[length]);
}

// Converts whole lines from the reader's block in runs, starting in `from`: when a run ends
// at a line in another code that has runs, the next run goes on in that code. Returns
// whether it converted any; run.code is the code of the last run.
template <bool chosen>
bool convert_run(line_reader& lines, lines_out& out, text_code from, text_code output_code, stream_reading& reading,
                 run_state& run)
{
    // Runs are tried at most this far ahead, so that their output fits the output buffer:
    // JIS output has room for an escape before every character.
    constexpr std::size_t reach = 64 * 1024;
    static_assert(reach < max_run_input);
    const std::size_t run_reach = output_code == code_jis ? reach / 2 : reach;
    std::string_view ahead = lines.block_ahead();
    if (ahead.size() > run_reach)
        ahead = ahead.substr(0, run_reach);
    const auto* const in = reinterpret_cast<const std::uint8_t*>(ahead.data());
    const std::uint8_t* const end = in + ahead.size();
    std::uint8_t* const at = out.reserve(run_room(output_code, ahead.size()));
    // The run's state is kept in locals while the runs go, which the calls through the
    // stream's run pointers would otherwise make the loop load and store at every run: where
    // the next run starts, and where its output goes.
    const std::uint8_t* next_in = in;
    std::uint8_t* next_out = at;
    text_code code = from;
    bool crlf = run.crlf;
    bool refused = false;
    line_report* const report = run.report;
    // The codes that the runs go on in at a line a run refused, by code + 1: those with runs,
    // but UTF-8 for UTF-8 output where its lines are left to the line loop, which writes
    // those that stay as they are from the input, where there are many of them.
    bool goes_on_in[code_utf8 + 2] = {};
    for (const text_code next : {code_jis, code_sjis, code_euc, code_utf8})
        goes_on_in[next + 1] = run.runs.has_runs_from(next);
    if (output_code == code_utf8 && run.same_lines_pay && active_kernels().same_utf8_lines != nullptr)
        goes_on_in[code_utf8 + 1] = false;
    bool tried_other = false;  // the last run took nothing and passed the line on
    // The code of the run before the last, where the last was tried on opens_as_utf8's guess.
    text_code guessed_after = code_undecided;
    for (;;) {
        const auto left = static_cast<std::size_t>(end - next_in);
        const run_extent done =
            run_of<chosen>(run.runs, code, next_in, left, next_out, output_code, reading, crlf, report != nullptr);
        if (report != nullptr)
            report->count_run(code, {reinterpret_cast<const char*>(next_in), done.in()},
                              {reinterpret_cast<const char*>(next_out), done.out()});
        // Lines of JIS runs are JIS or ASCII, which leave the context as it is; those of a
        // two-byte run settle it as its code, which changes it only after a UTF-8 line or
        // one of the other code.
        if (code == code_utf8)
            reading.context.after_utf8 = done.after_utf8();
        else if (code != code_jis &&
                 (reading.context.after_utf8 || (by_context<chosen>(reading) && reading.last_two_byte != code)))
            [[unlikely]]
            take_into_context(reading, code, next_in, done.in());
        next_in += done.in();
        next_out += done.out();
        refused = done.refused();
        // With a forced code, the line a run leaves goes to the line loop, which reads it so.
        if (!refused || is_forced<chosen>(reading))
            break;
        // A run that does not take the line in its own code ends here; the next run starts
        // at the same line, so it makes progress or ends the loop. The run mostly knows the
        // line's code from where it stopped, which spares reading the line again.
        // Where it does not, a run that took lines guesses at UTF-8 before the line is read
        // whole, which a UTF-8 line would be anyway.
        text_code next = done.next_code();
        bool guess = false;
        if (next == code_undecided) {
            const auto rest = static_cast<std::size_t>(end - next_in);
            const std::size_t plain = ascii_run<true>(next_in, rest);
            guess = done.in() != 0 && code != code_utf8 && opens_as_utf8(next_in, plain, rest);
            next = guess ? code_utf8
                         : code_of_first_line({reinterpret_cast<const char*>(next_in), rest}, reading, plain);
        }
        // A run's word on the next code is its first deciding item's, which a UTF-8 line
        // overrules: two runs that took nothing do not take turns at it. A run tried on a
        // guess stands in for the reading of the line, its word being the detector's.
        const bool guessed = guessed_after != code_undecided;
        if (next == code || !goes_on_in[next + 1] ||
            (done.in() == 0 && (guessed ? next == guessed_after : tried_other)))
            break;
        tried_other = done.in() == 0 && !guessed;
        guessed_after = guess ? code : code_undecided;
        code = next;
    }
    run.code = code;
    run.crlf = crlf;
    run.refused = refused;
    const auto taken = static_cast<std::size_t>(next_in - in);
    if (taken == 0)
        return false;
    out.commit(next_out);
    lines.skip_lines(taken);  // counted run by run
    return true;
}

// convert_run with --from or --context, out of the way of the one without.
[[gnu::noinline]] bool convert_chosen_run(line_reader& lines, lines_out& out, text_code from, text_code output_code,
                                          stream_reading& reading, run_state& run)
{
    return convert_run<true>(lines, out, from, output_code, reading, run);
}

// Writes the lines ahead that UTF-8 output writes as they came in, mostly UTF-8 lines, as
// the search read them; whether there were any.
bool write_same_utf8_lines(line_reader& lines, lines_out& out, stream_reading& reading, run_state& run)
{
    const auto same_lines = active_kernels().same_utf8_lines;
    if (same_lines == nullptr)
        return false;
    // As far as the output buffer has room, so that it is written as full as ever.
    constexpr std::size_t least_room = 64 * 1024;
    const std::string_view ahead = lines.block_ahead();
    const std::size_t n = std::min(ahead.size(), std::max(out.room_left(), least_room));
    std::uint8_t* const at = out.reserve(n);
    const std::size_t same = same_lines(reinterpret_cast<const std::uint8_t*>(ahead.data()), n, at);
    if (same == 0)
        return false;
    // Where UTF-8 lines come one or two at a time among others, runs take them for less.
    constexpr std::size_t many = 4096;
    run.same_lines_pay = same >= many;
    // Its lines with 8-bit bytes are UTF-8 lines with a long lead, none ambiguous.
    if (!reading.context.after_utf8)
        reading.context.after_utf8 = has_8_bit_byte(at, same);
    out.commit(at + same);
    if (run.report != nullptr)
        run.report->count_unchanged_utf8(ahead.substr(0, same));
    lines.skip_lines(same);
    return true;
}

}  // namespace

text_code convert_line_to(output_writer& out, std::string_view line, text_code output_code, stream_reading& reading,
                          std::size_t plain_prefix)
{
    const text_code line_code = reading.code_of(line, plain_prefix);
    if (line_code == code_not_text && replace_broken_bytes) {
        std::uint8_t* at = out.reserve(output_room(output_code, line.size()) + line_end.size());
        out.commit(put_line_end(put_copied_line(at, line, output_code)));
        return line_code;
    }
    if (is_copied(output_code, line_code)) {
        // A long line goes out from where it is rather than from a copy of its own.
        constexpr std::size_t long_line = 64 * 1024;
        if (line.size() >= long_line) {
            out.write(line);
            out.write(line_end);
            return line_code;
        }
        std::uint8_t* at = out.reserve(line.size() + line_end.size());
        if (!line.empty())
            std::memcpy(at, line.data(), line.size());
        out.commit(put_line_end(at + line.size()));
        return line_code;
    }
    std::uint8_t* at = out.reserve(output_room(output_code, line.size()) + line_end.size());
    at = active_kernels().write_line(at, line, line_code, output_code);
    out.commit(put_line_end(at));
    return line_code;
}

void convert_stream(line_reader& lines, output_writer& out, text_code output_code, text_code input_assumption)
{
    convert_stream(lines, out, output_code, stream_reading{input_assumption});
}

void convert_stream(line_reader& lines, output_writer& out, text_code output_code, stream_reading reading,
                    line_report* report)
{
    const text_code input_assumption = reading.forced != code_undecided ? reading.forced : reading.input_assumption;
    // Runs of lines go in the code of the last line converted alone: lines mostly keep
    // the code of the one before.
    // Runs of UTF-8 lines exist at every level, those of the other codes where the level
    // has them; only with those is the next line's code looked for at every line.
    const bool two_byte_runs = active_kernels().has_runs_for(code_sjis, output_code);
    // The first run goes in the first line's own code, as if a run had ended there: a
    // run tried in another code would build its tables for nothing.
    // With --from, only runs of that code are ever tried.
    run_state run{reading.forced != code_undecided ? reading.forced
                  : input_assumption == code_euc    ? code_euc
                                                    : code_sjis,
                  true};
    run.report = report;
    run.runs = runs_of_stream(output_code, reading, report != nullptr);
    const run_notes notes(report);
    lines_out fast_out(out);
    // The runs without --from and --context are compiled without their steps, which a file
    // that changes code at every line pays for at each run.
    const bool chosen = reading.forced != code_undecided || reading.by_context;
    const auto runs_of = [&](text_code from) {
        return chosen ? convert_chosen_run(lines, fast_out, from, output_code, reading, run)
                      : convert_run<false>(lines, fast_out, from, output_code, reading, run);
    };
    std::string_view line;
    while (!out.failed()) {
        // A plain ASCII line comes out as it is, but for its line end.
        const std::string_view plain = lines.plain_lines();
        if (!plain.empty()) {
            if (report != nullptr)
                report->count_plain(plain);
            fast_out.write(plain);
            continue;
        }
        // When a run in the last code takes nothing, it has already tried the next line's
        // own code; else the run tried is in that code, if another.
        if (!run.refused && run.runs.has_runs_from(run.code)) {
            if (run.code == code_utf8 && output_code == code_utf8 && write_same_utf8_lines(lines, fast_out, reading, run))
                continue;
            if (runs_of(run.code))
                continue;
        } else if (run.refused || two_byte_runs) {
            const text_code next_code = code_of_first_line(lines.peek_ahead(), reading);
            if (next_code == code_utf8 && output_code == code_utf8 &&
                write_same_utf8_lines(lines, fast_out, reading, run)) {
                run.code = code_utf8;
                run.refused = false;
                continue;
            }
            if (next_code != run.code && run.runs.has_runs_from(next_code) && runs_of(next_code))
                continue;
        }
        std::size_t plain_prefix;
        if (!lines.next_line(line, plain_prefix))
            return;
        const text_code code = convert_line_to(out, line, output_code, reading, plain_prefix);
        if (report != nullptr)
            report->count_line(line, reading.last_detected, code);
        if (code == code_sjis || code == code_euc || code == code_jis || code == code_utf8)
            run.code = code;
        run.refused = false;
    }
}

}  // namespace tavrik
