// How much room output needs: the one table of growth, for single lines and runs of lines.
#pragma once

#include <cstddef>

#include "core/code_char.h"

namespace tavrik {

// The most bytes written per byte of input, end of line included, by each output code:
// ESC $ B before a kana byte widened to a pair for JIS, the three UTF-8 bytes of a kana
// byte widened for UTF-8, the widened pair for the others.
constexpr std::size_t max_growth(text_code output_code)
{
    return output_code == code_jis ? 5 : output_code == code_utf8 ? 3 : 2;
}

// The room that the conversion of a line of size bytes needs, end of line included.
constexpr std::size_t output_room(text_code output_code, std::size_t size)
{
    return max_growth(output_code) * (size + 1);
}

// Runs of lines widen no kana to JIS: at most an escape of 3 bytes before one byte. To
// UTF-8 they widen a kana byte to three.
constexpr std::size_t max_run_growth(text_code output_code)
{
    return output_code == code_jis ? 4 : output_code == code_utf8 ? 3 : 2;
}

// The bytes a vector step may store past the output it keeps.
inline constexpr std::size_t store_slack = 32;

// The room that a run over n bytes of input needs.
constexpr std::size_t run_room(text_code output_code, std::size_t n)
{
    return max_run_growth(output_code) * n + store_slack;
}

}  // namespace tavrik
