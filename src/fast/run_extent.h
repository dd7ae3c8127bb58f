// What a run of lines tells the line loop: how far it went, and why it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/code_char.h"
#include "write/output_growth.h"

namespace tavrik {

// Runs are given fewer input bytes than this, so that their extent packs into one word.
inline constexpr std::size_t max_run_input = std::size_t{1} << 26;

// How far a run went: its input bytes, and the output bytes it wrote for them; refused
// when it ended at a line it does not take, not at the end of its input; crlf when it
// ended at a CR LF, which only a run that drops CRs takes; next_code, the detector's answer
// for the line refused when the run has seen the item that decides it, else code_undecided.
// One word, so that it comes back in a register through every choice of run rather than
// through the stack.
// How a run reads its lines: after_utf8 is the line context before them
// (detect/detect_code.h): where it holds, an ambiguous line is read as UTF-8, so runs of the
// two-byte codes end at one, and those of UTF-8 take it. forced: every line with a byte
// from 0x80 up or an ESC is read in the run's own code, without the detector (--from); runs
// then leave the lines that the detector reads otherwise to the line loop, but for the runs
// of UTF-8 lines, which take them.
struct run_mode {
    bool after_utf8 = false;
    bool forced = false;
};

class run_extent {
public:
    constexpr run_extent(std::size_t in, std::size_t out, bool refused, bool crlf = false,
                         text_code next_code = code_undecided)
        : word_(std::uint64_t{in} | std::uint64_t{out} << out_shift | std::uint64_t{refused} << refused_bit |
                std::uint64_t{crlf} << crlf_bit | static_cast<std::uint64_t>(next_code + 1) << code_shift)
    {
    }

    constexpr std::size_t in() const { return static_cast<std::size_t>(word_ & in_mask); }
    constexpr std::size_t out() const { return static_cast<std::size_t>(word_ >> out_shift & out_mask); }
    constexpr bool refused() const { return (word_ >> refused_bit & 1) != 0; }
    constexpr bool crlf() const { return (word_ >> crlf_bit & 1) != 0; }
    constexpr text_code next_code() const { return static_cast<text_code>(static_cast<int>(word_ >> code_shift & 7) - 1); }
    // Of a run of UTF-8 lines: whether the last line it took whose own bytes settled its
    // code was UTF-8, or, with none, whether that was so before the run (line_context).
    constexpr bool after_utf8() const { return (word_ >> after_utf8_bit & 1) != 0; }
    constexpr run_extent with_after_utf8(bool after) const
    {
        run_extent e = *this;
        e.word_ = (word_ & ~(std::uint64_t{1} << after_utf8_bit)) | std::uint64_t{after} << after_utf8_bit;
        return e;
    }

private:
    // in, below max_run_input; out, at most run_room(code_jis, in); then the flags.
    static constexpr unsigned out_shift = 26;
    static constexpr std::uint64_t in_mask = (std::uint64_t{1} << out_shift) - 1;
    static constexpr std::uint64_t out_mask = (std::uint64_t{1} << 29) - 1;
    static_assert(run_room(code_jis, max_run_input) <= out_mask);
    static constexpr unsigned refused_bit = 55;
    static constexpr unsigned crlf_bit = 56;
    static constexpr unsigned code_shift = 57;  // the code plus 1, as code_undecided is -1
    static constexpr unsigned after_utf8_bit = 60;
    std::uint64_t word_;
};

// While a report counts the lines (else null), the runs of two-byte lines note here the
// start of each line whose rest went through the line loop's steps: the only lines of
// theirs that can hold a broken byte, or a character with no code outside UTF-8 output.
inline std::vector<const std::uint8_t*>* rest_of_line_notes = nullptr;

}  // namespace tavrik
