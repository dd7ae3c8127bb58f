// Which pair of 8-bit bytes decides a line, and which byte may start the UTF-8 of one: the
// detector's rules as ranges of bytes, which the runs of lines take their constants from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/code_char.h"
#include "read/euc.h"
#include "read/sjis.h"
#include "read/utf8.h"

namespace tavrik {

struct byte_range {
    std::uint8_t first;
    std::uint8_t last;

    constexpr bool holds(std::uint8_t b) const { return first <= b && b <= last; }
};

// A pair that only one of Shift JIS and EUC-JP allows decides the line. Shift JIS: a lead
// that is no EUC-JP byte with any trail (but 0x7F), or its other leads with a trail below
// 0x80, which no EUC-JP pair has.
inline constexpr byte_range sjis_deciding_leads{0x81, 0x9F};
inline constexpr byte_range sjis_other_leads{0xE0, 0xFC};
inline constexpr byte_range sjis_trails{0x40, 0xFC};
inline constexpr byte_range sjis_low_trails{0x40, 0x7E};
// EUC-JP: a lead that is no Shift JIS lead, then an EUC-JP byte.
inline constexpr byte_range euc_bytes{0xA1, 0xFE};
inline constexpr byte_range euc_deciding_leads_low{0xA1, 0xDF};
inline constexpr byte_range euc_deciding_leads_high{0xFD, 0xFE};

constexpr text_code classify_pair(std::uint8_t lead, std::uint8_t trail)
{
    if (sjis_deciding_leads.holds(lead) && sjis_trails.holds(trail) && trail != 0x7F)
        return code_sjis;
    if (sjis_other_leads.holds(lead) && sjis_low_trails.holds(trail))
        return code_sjis;
    if ((euc_deciding_leads_low.holds(lead) || euc_deciding_leads_high.holds(lead)) && euc_bytes.holds(trail))
        return code_euc;
    return code_undecided;
}

// The first bytes of UTF-8 sequences of two bytes or more: a line of the two-byte codes
// whose first 8-bit byte is one may be UTF-8. From first_long_utf8_lead on they start
// sequences of three or four bytes, one of which makes a well-formed line UTF-8.
inline constexpr byte_range utf8_leads{0xC2, 0xF4};
inline constexpr std::uint8_t first_long_utf8_lead = 0xE0;

// The length of the UTF-8 sequence that b starts where continuations follow it, 0 for none.
constexpr std::size_t utf8_length_after(std::uint8_t b)
{
    // Every lead takes one of these two as its second byte.
    const std::uint8_t low[4] = {b, 0x80, 0x80, 0x80};
    const std::uint8_t high[4] = {b, 0xA0, 0xA0, 0xA0};
    return std::max(utf8_sequence_length(low), utf8_sequence_length(high));
}

// The ranges are the readers' own, byte for byte.
constexpr bool ranges_follow_readers()
{
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        const bool checks[] = {
            (sjis_deciding_leads.holds(b) || sjis_other_leads.holds(b)) == is_sjis_lead(b),
            (sjis_trails.holds(b) && b != 0x7F) == is_sjis_trail(b),
            sjis_low_trails.holds(b) == (is_sjis_trail(b) && b < 0x80),
            euc_bytes.holds(b) == is_euc_byte(b),
            (euc_deciding_leads_low.holds(b) || euc_deciding_leads_high.holds(b)) == (is_euc_byte(b) && !is_sjis_lead(b)),
            utf8_leads.holds(b) == (b >= 0x80 && utf8_length_after(b) >= 2),
            !utf8_leads.holds(b) || (b >= first_long_utf8_lead) == (utf8_length_after(b) >= 3),
        };
        for (const bool holds : checks) {
            if (!holds)
                return false;
        }
    }
    return true;
}
static_assert(ranges_follow_readers());

}  // namespace tavrik
