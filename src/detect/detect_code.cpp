// Encoding detector: one left-to-right scan that stops at the first deciding item. The
// runs of lines (fast/line_runs.h) restate which pairs decide a line, from pair_rule.h.
#include "detect/detect_code.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/byte_words.h"
#include "core/named_bytes.h"
#include "detect/pair_rule.h"
#include "read/euc.h"
#include "read/sjis.h"
#include "read/utf8.h"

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

// Whether every byte from 0x80 up is a half-width katakana or a lead with a valid trail.
bool is_well_formed_sjis(const std::uint8_t* p, const std::uint8_t* end)
{
    while (p < end) {
        const std::uint8_t b = *p;
        if (b < 0x80 || is_sjis_kana(b)) {
            ++p;
        } else if (is_sjis_lead(b) && end - p >= 2 && is_sjis_trail(p[1])) {
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Whether every byte from 0x80 up is in a pair, a half-width katakana or a supplement
// character.
bool is_well_formed_euc(const std::uint8_t* p, const std::uint8_t* end)
{
    const auto at = [&](std::ptrdiff_t i) -> std::uint8_t { return i < end - p ? p[i] : 0; };
    while (p < end) {
        const std::uint8_t b = *p;
        if (b < 0x80) {
            ++p;
        } else if (is_euc_byte(b) && is_euc_byte(at(1))) {
            p += 2;
        } else if (b == single_shift_2 && in_range(at(1), 0xA1, 0xDF)) {
            p += 2;
        } else if (b == single_shift_3 && is_euc_byte(at(1)) && is_euc_byte(at(2))) {
            p += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the left bytes at p, fewer than four, are a sequence cut short by the end of the
// line: some continuation bytes after them would complete it. 0x80 and 0xA0 between them
// fit every second byte's range.
bool is_cut_short(const std::uint8_t* p, std::size_t left)
{
    for (const std::uint8_t filler : {std::uint8_t{0x80}, std::uint8_t{0xA0}}) {
        std::uint8_t completed[4] = {filler, filler, filler, filler};
        for (std::size_t i = 0; i < left; ++i)
            completed[i] = p[i];
        if (utf8_sequence_length(completed) > left)
            return true;
    }
    return false;
}

// Whether the bytes p[0..end), from a line's first 8-bit byte on, are mostly UTF-8: at least
// three well-formed sequences of three or four bytes, and at least three quarters of the
// bytes from 0x80 up inside well-formed sequences. Damaged UTF-8 is so, and so little else
// that a line of it that opens with such a sequence is read as UTF-8, its other bytes
// passing through alone, even where its bytes happen to pair up as Shift JIS or EUC-JP.
bool is_mostly_utf8(const std::uint8_t* p, const std::uint8_t* end)
{
    constexpr std::size_t least_long_sequences = 3;
    std::size_t long_sequences = 0;
    std::size_t inside = 0;  // 8-bit bytes inside well-formed sequences
    std::size_t alone = 0;   // the others
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::uint8_t padded[4] = {};  // bytes past the end read as 0, as in every reader
        std::memcpy(padded, p, std::min<std::size_t>(static_cast<std::size_t>(end - p), 4));
        const std::size_t length = utf8_sequence_length(padded);
        if (length == 0) {
            ++alone;
            ++p;
            continue;
        }
        inside += length;
        long_sequences += length >= 3;
        p += length;
    }
    return long_sequences >= least_long_sequences && 4 * inside >= 3 * (inside + alone);
}

// What a line the two-byte codes might read is as UTF-8, its first 8-bit byte at p: none
// where it is not well-formed UTF-8 (a last character cut short by the line end aside),
// unless it opens with a sequence of three or four bytes and is mostly UTF-8; UTF-8 where
// it has a sequence of three or four bytes or is well-formed in neither of the two-byte
// codes, whose pairs two-byte sequences can look like; else ambiguous.
enum class as_utf8 { no, yes, ambiguous };
as_utf8 reading_as_utf8(const std::uint8_t* p, const std::uint8_t* end, utf8_scan scan)
{
    bool long_sequence = false;
    if (!scan(p, end, long_sequence))
        return opens_with_long_utf8(p, end) && is_mostly_utf8(p, end) ? as_utf8::yes : as_utf8::no;
    if (long_sequence || (!is_well_formed_sjis(p, end) && !is_well_formed_euc(p, end)))
        return as_utf8::yes;
    return as_utf8::ambiguous;
}

}  // namespace

bool opens_with_long_utf8(const std::uint8_t* p, const std::uint8_t* end)
{
    std::uint8_t padded[4] = {};  // bytes past the end read as 0, as in every reader
    std::memcpy(padded, p, std::min<std::size_t>(static_cast<std::size_t>(end - p), 4));
    return utf8_sequence_length(padded) >= 3;
}

bool scan_utf8(const std::uint8_t* p, const std::uint8_t* end, bool& long_sequence)
{
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const auto left = static_cast<std::size_t>(end - p);
        std::uint8_t padded[4] = {};  // bytes past the end read as 0, as in every reader
        std::memcpy(padded, p, std::min<std::size_t>(left, 4));
        const std::size_t length = utf8_sequence_length(padded);
        if (length == 0)
            return left < 4 && is_cut_short(p, left);
        long_sequence |= length >= 3;
        p += length;
    }
    return true;
}

text_code code_of_item(const std::uint8_t* p, std::size_t n)
{
    if (n == 0)
        return code_undecided;
    const std::uint8_t b = p[0];
    if (b >= 0x80) {
        // A pair that may start a UTF-8 character leaves the line to the whole of it.
        if (n < 2 || (utf8_leads.holds(b) && is_utf8_continuation(p[1])))
            return code_undecided;
        return classify_pair(b, p[1]);
    }
    if (b == esc)
        return n >= 4 ? classify_escape(p[1], p[2], p[3]) : code_undecided;
    return b >= 0x20 || is_text_control(b) ? code_undecided : code_not_text;
}

text_code detect_code(std::string_view line)
{
    return detect_code_from(line, 0);
}

text_code detect_code_from(std::string_view line, std::size_t start, utf8_scan scan)
{
    return judge_line(line, start, scan).code;
}

line_verdict judge_line(std::string_view line, std::size_t start, utf8_scan scan)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::size_t length = line.size();
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < length ? bytes[i] : 0; };
    // A line the two-byte codes would read may still be UTF-8, from its first 8-bit byte on.
    // Its first such byte is a lead, which in most lines of the two-byte codes it is not.
    const auto or_utf8 = [&](text_code code, std::size_t first_high) -> line_verdict {
        if (!utf8_leads.holds(bytes[first_high]))
            return {code, false};
        switch (reading_as_utf8(bytes + first_high, bytes + length, scan)) {
        case as_utf8::yes: return {code_utf8, false};
        case as_utf8::ambiguous: return {code, true};
        case as_utf8::no: break;
        }
        return {code, false};
    };

    std::size_t first_high = length;
    std::size_t position = start;
    while (position < length) {
        const std::uint8_t b = bytes[position];
        if (b >= 0x80) {  // first, as the scan mostly starts at such a byte
            first_high = std::min(first_high, position);
            const text_code pair = classify_pair(b, at(position + 1));
            if (pair != code_undecided)
                return or_utf8(pair, first_high);
            position += 2;  // the trail is stepped over unclassified, even an ESC
        } else if (b >= 0x20) {
            position += ascii_run<true>(bytes + position, length - position);  // most of a line
        } else if (is_text_control(b)) {
            ++position;
        } else if (b == esc) {
            return {classify_escape(at(position + 1), at(position + 2), at(position + 3)), false};
        } else {
            return {code_not_text, false};
        }
    }
    return first_high < length ? or_utf8(code_undecided, first_high) : line_verdict{code_ascii, false};
}


}  // namespace tavrik
