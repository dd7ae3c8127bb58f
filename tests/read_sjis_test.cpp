// The Shift JIS reader: classification by first byte, trail bytes, sound-mark folding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/convert_line.h"
#include "read/readers.h"
#include "reader_steps.h"

namespace tavrik {
namespace {

using test::describe;
using test::from_hex;
using test::read_steps;
using test::reader_case;
using test::record_in;
using test::to_hex;

// Each lead covers two rows of 94 cells, and the trails 40..7E and 80..FC run through them without
// a gap. For 88 9F the lead is seven after 81, so its rows are 0x2F and 0x30; 9F is trail number
// 94 counted from 0, the first cell of the second row, which gives 0x3021. Kana lose 0x80, and a
// mark folds in by adding 0x4000 or 0x8000 if the kana has that form, so B6 DE gives 0x4036.
const reader_case sjis_cases[] = {
    // single bytes
    {"NUL is a byte with code 0", "00", {{set_byte, 0x00, 1}}},
    {"TAB and other controls are bytes", "09 01 1F", {{set_byte, 0x09, 1}, {set_byte, 0x01, 1}, {set_byte, 0x1F, 1}}},
    {"printable ASCII", "20 41 7E", {{set_ascii, 0x20, 1}, {set_ascii, 0x41, 1}, {set_ascii, 0x7E, 1}}},
    {"DEL is a byte", "7F", {{set_byte, 0x7F, 1}}},
    {"80 never takes a trail", "80 40", {{set_byte, 0x80, 1}, {set_ascii, 0x40, 1}}},
    {"A0 never takes a trail", "A0 A1", {{set_byte, 0xA0, 1}, {set_kana, 0x21, 1}}},
    {"FD never takes a trail", "FD 40", {{set_byte, 0xFD, 1}, {set_ascii, 0x40, 1}}},
    {"FE never takes a trail", "FE 9F", {{set_byte, 0xFE, 1}, {set_byte, 0x9F, 1}}},
    {"FF never takes a trail", "FF FC", {{set_byte, 0xFF, 1}, {set_byte, 0xFC, 1}}},
    // kanji pairs at the corners of the trail ranges
    {"81 40", "81 40", {{set_kanji, 0x2121, 2}}},
    {"81 7E", "81 7E", {{set_kanji, 0x215F, 2}}},
    {"81 80", "81 80", {{set_kanji, 0x2160, 2}}},
    {"81 9E", "81 9E", {{set_kanji, 0x217E, 2}}},
    {"81 9F starts the even row", "81 9F", {{set_kanji, 0x2221, 2}}},
    {"81 FC", "81 FC", {{set_kanji, 0x227E, 2}}},
    {"hiragana a", "82 A0", {{set_kanji, 0x2422, 2}}},
    {"first level-1 kanji", "88 9F", {{set_kanji, 0x3021, 2}}},
    {"last lead of the low block", "9F FC", {{set_kanji, 0x5E7E, 2}}},
    {"first lead of the high block", "E0 40", {{set_kanji, 0x5F21, 2}}},
    {"last JIS X 0208 row", "EF FC", {{set_kanji, 0x7E7E, 2}}},
    {"user-defined area", "F0 40", {{set_kanji, 0x7F21, 2}}},
    {"first IBM extension", "FA 40", {{set_kanji, 0x9321, 2}}},
    {"last IBM extension", "FC 4B", {{set_kanji, 0x972C, 2}}},
    {"row 98", "FC 9F", {{set_kanji, 0x9821, 2}}},
    {"highest code", "FC FC", {{set_kanji, 0x987E, 2}}},
    // a kanji trail DE or DF belongs to the kanji, not to a sound mark
    {"81 DE is a kanji", "81 DE", {{set_kanji, 0x2260, 2}}},
    {"81 DF is a kanji", "81 DF", {{set_kanji, 0x2261, 2}}},
    // leads without a trail
    {"lead 81 at the end", "81", {{set_byte, 0x81, 1}}},
    {"lead 9F at the end", "41 9F", {{set_ascii, 0x41, 1}, {set_byte, 0x9F, 1}}},
    {"lead E0 at the end", "E0", {{set_byte, 0xE0, 1}}},
    {"lead FC at the end", "FC", {{set_byte, 0xFC, 1}}},
    {"81 7F: 7F is no trail", "81 7F", {{set_byte, 0x81, 1}, {set_byte, 0x7F, 1}}},
    {"81 39: below the trails", "81 39", {{set_byte, 0x81, 1}, {set_ascii, 0x39, 1}}},
    {"81 3F: just below the trails", "81 3F", {{set_byte, 0x81, 1}, {set_ascii, 0x3F, 1}}},
    {"E0 FD: above the trails", "E0 FD", {{set_byte, 0xE0, 1}, {set_byte, 0xFD, 1}}},
    {"lead then NUL", "88 00", {{set_byte, 0x88, 1}, {set_byte, 0x00, 1}}},
    // half-width katakana
    {"first kana", "A1", {{set_kana, 0x21, 1}}},
    {"last kana", "DF", {{set_kana, 0x5F, 1}}},
    {"kana does not take a following kanji lead", "B1 88 9F", {{set_kana, 0x31, 1}, {set_kanji, 0x3021, 2}}},
    // folding the voiced sound mark
    {"ka + voiced", "B6 DE", {{set_kana, 0x4036, 2}}},
    {"to + voiced", "C4 DE", {{set_kana, 0x4044, 2}}},
    {"ha + voiced", "CA DE", {{set_kana, 0x404A, 2}}},
    {"ho + voiced", "CE DE", {{set_kana, 0x404E, 2}}},
    {"u + voiced, to ヴ", "B3 DE", {{set_kana, 0x4033, 2}}},
    // folding the semi-voiced sound mark
    {"ha + semi-voiced", "CA DF", {{set_kana, 0x804A, 2}}},
    {"ho + semi-voiced", "CE DF", {{set_kana, 0x804E, 2}}},
    // no folding
    {"ka takes no semi-voiced mark", "B6 DF", {{set_kana, 0x36, 1}, {set_kana, 0x5F, 1}}},
    {"a takes no mark", "B1 DE", {{set_kana, 0x31, 1}, {set_kana, 0x5E, 1}}},
    {"u takes no semi-voiced mark", "B3 DF", {{set_kana, 0x33, 1}, {set_kana, 0x5F, 1}}},
    {"na takes no mark", "C5 DE", {{set_kana, 0x45, 1}, {set_kana, 0x5E, 1}}},
    {"so (before ta) takes no semi-voiced mark", "BF DF", {{set_kana, 0x3F, 1}, {set_kana, 0x5F, 1}}},
    {"ma (after ho) takes no mark", "CF DE", {{set_kana, 0x4F, 1}, {set_kana, 0x5E, 1}}},
    {"a mark takes no mark", "DE DE", {{set_kana, 0x5E, 1}, {set_kana, 0x5E, 1}}},
    {"one fold only", "B6 DE DE", {{set_kana, 0x4036, 2}, {set_kana, 0x5E, 1}}},
    {"kana at the end", "41 B6", {{set_ascii, 0x41, 1}, {set_kana, 0x36, 1}}},
    {"7-bit mark does not fold", "B6 5E", {{set_kana, 0x36, 1}, {set_ascii, 0x5E, 1}}},
};

// DE is a mark after a kana but a trail after a lead, so the meaning of a byte depends on where
// the step before it ended: 81 DE is 0x2260, B6 DE is 0x4036, and in B6 DE DE the second mark
// stays alone.
TEST(read_sjis, steps)
{
    for (const auto& row : sjis_cases) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.input);
        EXPECT_EQ(describe(read_steps(read_sjis, row.input, record_in::rubbish)), describe(row.expected));
    }
}

// Every lead with every byte after it: two bytes for the 188 trails, one byte otherwise,
// and the pair arithmetic checked against rows counted from the lead's position.
TEST(read_sjis, every_lead_and_following_byte)
{
    // Row of the current lead's first 94 trails. It is carried from lead to lead and not computed
    // from the lead byte, so the check does not repeat the reader's arithmetic.
    std::uint32_t first_row = 0x21;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        // A0..DF are no leads, so the loop jumps from 9F to E0. The row count runs on across the
        // gap: 9F has rows 0x5D and 0x5E, and E0 starts at 0x5F.
        if (lead == 0xA0)
            lead = 0xE0;
        std::uint32_t cell_index = 0;  // counts the trails in order, 0..187
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            // The two zeros give the reader defined bytes to look at behind the pair, and 0 is
            // neither a trail nor a sound mark.
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail), 0, 0};
            code_char c{};
            const std::size_t consumed = read_sjis(bytes, c);
            const bool is_trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
            // Building the string from a list of characters keeps a trail of 00, which a C string
            // would cut off.
            SCOPED_TRACE(to_hex(std::string{static_cast<char>(lead), static_cast<char>(trail)}));
            // The byte after the lead must stay unread here, whatever it is. Skipping the rest
            // also keeps it out of cell_index, so 80 gets the number right after 7E although 7F
            // lies between them.
            if (!is_trail) {
                EXPECT_EQ(consumed, 1u);
                EXPECT_EQ(c.set, set_byte);
                EXPECT_EQ(c.code, lead);
                continue;
            }
            // Trails 0..93 fall in the first row and 94..187 in the second. With lead 81, trail 9E
            // is number 93 and gives 0x217E, while 9F is number 94 and gives 0x2221.
            const std::uint32_t row = first_row + cell_index / 94;
            const std::uint32_t cell = 0x21 + cell_index % 94;
            ++cell_index;
            EXPECT_EQ(consumed, 2u);
            EXPECT_EQ(c.set, set_kanji);
            EXPECT_EQ(c.code, row << 8 | cell);
        }
        // 40..7E are 63 trails and 80..FC are 125. The count guards the test's own range check.
        EXPECT_EQ(cell_index, 188u);
        first_row += 2;
    }
    // 31 leads up to 9F and 29 from E0 make 60, with two rows each: 0x21 + 120 = 0x99.
    EXPECT_EQ(first_row, 0x99u);  // past row 0x98, the last one
}

// In a converted line, a 0x00 byte is read as code 0 and leaves nothing behind.
TEST(read_sjis, nul_dropped_in_converted_line)
{
    struct line_case {
        const char* name;
        const char* input;
        const char* expected;
    };
    // The NUL is a step of its own, so it separates its neighbours before it disappears. In 88 00
    // 9F the lead finds no trail, and both bytes go through singly. In B6 00 DE the mark is not
    // next to its kana, so they are written as 83 4A and 81 4A, two full-width characters, instead
    // of one folded character.
    const line_case cases[] = {
        {"NUL after a kanji", "88 9F 00 41", "88 9F 41"},
        {"NUL inside a lead/trail pair splits it", "88 00 9F", "88 9F"},
        {"NUL between kana and mark stops the fold", "B6 00 DE 82 A0", "83 4A 81 4A 82 A0"},
        {"NUL at the end", "82 A0 00", "82 A0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Input and output are both Shift JIS, yet the line is still converted and not copied, as
        // the dropped NUL and the widened kana show.
        EXPECT_EQ(to_hex(convert_line(from_hex(row.input), code_sjis, code_sjis)), row.expected);
    }
}

}  // namespace
}  // namespace tavrik
