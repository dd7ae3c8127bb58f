// Encoding detector: one left-to-right scan that stops at the first deciding item.
// The runs of lines (fast/line_runs.inc) restate which pairs decide a line.
#include "detect/detect_code.h"

#include <cstdint>

#include "core/byte_words.h"
#include "core/named_bytes.h"

namespace tavrik {

namespace {

// The escapes that make a line JIS; every other escape makes it not text.
text_code classify_escape(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    if (b1 == '$') {
        if (b2 == '@' || b2 == 'B')  // ESC $ @, ESC $ B
            return code_jis;
        if (b2 == '(' && (b3 == 'B' || b3 == 'D' || b3 == 'J'))  // ESC $ ( B/D/J
            return code_jis;
    } else if (b1 == '(' && (b2 == 'B' || b2 == 'J')) {  // ESC ( B, ESC ( J
        return code_jis;
    }
    return code_not_text;
}

// A pair of 8-bit bytes that only one of Shift JIS and EUC-JP allows decides the line.
text_code classify_pair(std::uint8_t lead, std::uint8_t trail)
{
    if (in_range(lead, 0x81, 0x9F) && in_range(trail, 0x40, 0xFC) && trail != 0x7F)
        return code_sjis;
    if (in_range(lead, 0xE0, 0xFC) && in_range(trail, 0x40, 0x7E))
        return code_sjis;
    if ((in_range(lead, 0xA1, 0xDF) || in_range(lead, 0xFD, 0xFE)) && in_range(trail, 0xA1, 0xFE))
        return code_euc;
    return code_undecided;
}

}  // namespace

text_code code_of_item(const std::uint8_t* p, std::size_t n)
{
    if (n == 0)
        return code_undecided;
    const std::uint8_t b = p[0];
    if (b >= 0x80)
        return n >= 2 ? classify_pair(b, p[1]) : code_undecided;
    if (b == esc)
        return n >= 4 ? classify_escape(p[1], p[2], p[3]) : code_undecided;
    return b >= 0x20 || is_text_control(b) ? code_undecided : code_not_text;
}

text_code detect_code(std::string_view line)
{
    return detect_code_from(line, 0);
}

text_code detect_code_from(std::string_view line, std::size_t start)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < length ? bytes[i] : 0; };

    bool undecided_seen = false;
    std::size_t position = start;
    while (position < length) {
        const std::uint8_t b = bytes[position];
        if (b >= 0x80) {  // first, as the scan mostly starts at such a byte
            const text_code pair = classify_pair(b, at(position + 1));
            if (pair != code_undecided)
                return pair;
            undecided_seen = true;
            position += 2;  // the trail is stepped over unclassified, even an ESC
        } else if (b >= 0x20) {
            position += ascii_run<true>(bytes + position, length - position);  // most of a line
        } else if (is_text_control(b)) {
            ++position;
        } else if (b == esc) {
            return classify_escape(at(position + 1), at(position + 2), at(position + 3));
        } else {
            return code_not_text;
        }
    }
    return undecided_seen ? code_undecided : code_ascii;
}

}  // namespace tavrik
