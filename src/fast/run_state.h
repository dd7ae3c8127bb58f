// Where a run of lines stands and what it reads and writes: its position in one struct of
// named fields, and the steps that start a line or end a block or a stop.

namespace line_runs {

// Where a run of two-byte lines stands between its blocks.
struct run_position {
    std::size_t at = 0;             // the next block, at a character start
    std::size_t line_start = 0;     // the start of the line it is in
    std::ptrdiff_t shift = 0;       // where the output of in[at] lies, less at
    std::ptrdiff_t line_shift = 0;  // the same for line_start, where output changes length
    line_pairs line;                // what the blocks have shown of that line's pairs
    V::seconds carry = 0;           // 1 where in[at] is the second byte of a pair
    std::uint8_t last = 0;          // the byte before the block
    std::uint8_t kanji = 0;         // JIS output: 1 where in[at] is within a kanji run
};

// What a run reads and writes, and what its steps share.
struct run_io {
    const std::uint8_t* in;
    std::size_t n;
    std::uint8_t* out;
    const std::uint32_t* utf8_table;  // the pair table, for UTF-8 output
    std::uint8_t* scratch;            // as store_block and put_switches take it
    bool after_utf8;                  // the line context before the run
    bool forced;                      // every line with an 8-bit byte or ESC in the run's code
};

// The start of the last line with a widened katakana, which the detector reads as the
// run's code, and where the output of that start lies, less the start; the pair table
// that widens them, once the run has met one.
struct widened_line {
    std::size_t line = SIZE_MAX;
    std::ptrdiff_t shift = 0;
    const std::uint32_t* steps = nullptr;
};

// Whether the output of a run changes length within a block, so that where the output of
// each line start lies is followed as the blocks go: JIS and UTF-8 input and output, and
// blocks that drop the CR of a CR LF.
template <text_code from, text_code to, bool crlf>
inline constexpr bool follows_line_output =
    crlf || from == code_jis || from == code_utf8 || to == code_utf8 || to == code_jis;

// What a block wrote, as far as it tells where the output of its bytes lies: where it
// starts, the CRs it dropped, the escapes before its switches between ASCII and kanji
// (JIS), its UTF-8, with the bytes of its pairs and their first bytes before the stop.
struct block_output {
    std::size_t at = 0;        // the block, as the run stood before it
    std::ptrdiff_t shift = 0;  // the run's shift there
    std::uint8_t* o = nullptr;
    V::mask dropped = 0;
    V::mask switches = 0;
    V::mask in_pairs = 0;  // JIS: the bytes of its pairs
    utf8_block_output utf8{};
    unsigned utf8_start = 0;
    std::uint64_t pair_bytes = 0;
    V::mask firsts = 0;
};

// How the blocks ended: at a stop within one; at a block that left the loop for the UTF-8
// check, to be taken again; at the line at line_start, which the run does not take; before
// a line whose output might not fit; or with the input, where no whole block is left.
enum class block_end { stop, check, refused, full, input_end };

// How the character at a stop was taken: the run goes on after it (a widened katakana, the
// rest of the line by the line loop's steps, or the CR LF that ends a line in JIS); it ends
// at a CR LF, which a run without the CR step does not take; it ends, refusing the line; the
// input ends in the line.
enum class stop_end { go_on, at_crlf, refused, input_end };

// Starts the run's next line at in[at], after a line end whose output ends at `end`.
[[gnu::always_inline]] inline void start_line_at(const run_io& io, run_position& p, std::size_t at, std::uint8_t* end)
{
    p.at = p.line_start = at;
    p.shift = p.line_shift = (end - io.out) - static_cast<std::ptrdiff_t>(at);
    p.line = {};
    p.carry = 0;
    p.last = 0;
    p.kanji = 0;
}

}  // namespace line_runs
