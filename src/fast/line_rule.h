// The line reader's text-mode rule as the runs of lines take it, stated in front/line_io.h:
// the 0x0D of a CR LF is dropped, and a line with any other 0x0D, or a 0x1A, is the line
// reader's to read, which the runs leave to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/named_bytes.h"

namespace tavrik {

// Whether a line holds a 0x0D or a 0x1A, which the line reader takes out of it or ends the
// input at: a run leaves such a line to the line reader.
inline bool holds_rare_byte(std::string_view bytes)
{
    return bytes.find(static_cast<char>(carriage_return)) != std::string_view::npos ||
           bytes.find(static_cast<char>(end_of_file_mark)) != std::string_view::npos;
}

// Whether p[0], p[1] are a CR LF, whose 0x0D the line reader drops.
constexpr bool is_cr_lf(const std::uint8_t* p)
{
    return p[0] == carriage_return && p[1] == line_feed;
}

// The line in[start..lf), lf its 0x0A, as the line reader hands it on: without the 0x0D of
// a CR LF. False where the run must leave it to the line reader.
inline bool line_as_read(const std::uint8_t* in, std::size_t start, std::size_t lf, std::string_view& line)
{
    const std::size_t end = lf > start && in[lf - 1] == carriage_return ? lf - 1 : lf;
    line = {reinterpret_cast<const char*>(in + start), end - start};
    return !holds_rare_byte(line);
}

}  // namespace tavrik
