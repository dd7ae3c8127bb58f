// The counts of '?' and the bytes a report of UTF-8 runs counts line by line.
#include "fast/question_marks.h"

#include <algorithm>
#include <cstdint>

#include "core/named_bytes.h"
#include "fast/kernels.h"

namespace tavrik {

namespace {

// Whether JIS output at escape, an ESC, goes back to ASCII: ESC ( B.
bool is_ascii_in(std::string_view output, std::size_t escape)
{
    return output.size() - escape >= 3 && output[escape + 1] == ascii_in[1] && output[escape + 2] == ascii_in[2];
}

// The '?' of JIS output in ASCII: for each, the escape nearest before it tells, back to
// the last '?' at most, past which the set is known.
std::size_t jis_ascii_questions(std::string_view output)
{
    std::size_t questions = 0;
    bool in_ascii = true;  // at known
    std::size_t known = 0;
    for (std::size_t at = output.find('?'); at != std::string_view::npos; at = output.find('?', at + 1)) {
        for (std::size_t i = at; i > known; --i) {
            if (output[i - 1] == '\x1B') {
                in_ascii = is_ascii_in(output, i - 1);
                break;
            }
        }
        known = at + 1;
        questions += in_ascii ? 1 : 0;
    }
    return questions;
}

}  // namespace

utf8_glance glance_at_utf8_run(std::string_view lines, text_code output_code)
{
    const auto pass = active_kernels().glance_at_utf8_bytes;
    if (pass == nullptr)
        return {0, {}, true};
    constexpr std::uint8_t user_defined_lead = 0xEE;  // U+E000..U+E757 begin with it
    // Else NUL, a control that makes the glance unsure anyway.
    const std::uint8_t lead = output_code == code_euc || output_code == code_jis ? user_defined_lead : 0;
    const utf8_run_bytes found = pass(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size(), lead);
    return {found.questions, found.lines, found.unsure};
}

std::size_t ascii_questions(std::string_view output, text_code output_code)
{
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(output.data());
    if (output_code == code_jis) {
        const auto count_jis = active_kernels().count_jis_ascii_questions;
        return count_jis != nullptr ? count_jis(bytes, output.size()) : jis_ascii_questions(output);
    }
    const auto count = active_kernels().count_byte;
    if (count == nullptr)
        return static_cast<std::size_t>(std::count(output.begin(), output.end(), '?'));
    return count(bytes, output.size(), '?');
}

}  // namespace tavrik
