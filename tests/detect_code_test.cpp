// The detector's deciding rules, undecided pairs and cut-short escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/detect_code.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// Only the low eight bits of b survive the cast to char, so a caller must pass a value from 00 to
// FF. The wide parameter lets the loops below hand over an unsigned lead or an index sum such as
// 0x80 + i / 256 without a cast of their own.
std::string hex_byte(std::size_t b)
{
    return to_hex(std::string(1, static_cast<char>(b)));
}

// Turns a code into a word, so that a failure reads "Shift JIS" instead of a bare number.
// deciding_items compares these words rather than the codes themselves, so each code needs a text
// of its own: two codes sharing one could pass for each other there.
const char* name_of(text_code code)
{
    // With no default label, a compiler that warns about unhandled enumerators can point here when
    // text_code gains a value.
    switch (code) {
    case code_undecided: return "undecided";
    case code_ascii: return "ASCII";
    case code_not_text: return "not text";
    case code_jis: return "JIS";
    case code_sjis: return "Shift JIS";
    case code_euc: return "EUC-JP";
    case code_utf8: return "UTF-8";
    }
    // Reached only by a value with no case above. A code added without a case would print as "?"
    // in the messages, and in deciding_items it could not be told from another such code.
    return "?";
}

// One line for the detector and the answer it must give. The name only labels a failure; nothing
// is decided by it.
struct detect_case {
    const char* name;
    // The bytes as two-digit hex separated by spaces, not as text: deciding_items runs them
    // through from_hex first. This keeps control and 8-bit bytes visible in the table and in the
    // trace, and lets a row hold 00, which would end a plain C string.
    const char* input;
    text_code expected;
};

const detect_case detect_cases[] = {
    // nothing to convert
    {"empty line", "", code_ascii},
    {"printable ASCII and DEL", "41 42 7E 7F 20", code_ascii},
    {"TAB CR LF SO SI are text", "41 09 0D 0A 0E 31 0F", code_ascii},
    // control bytes text does not hold
    {"NUL", "41 00 42", code_not_text},
    {"BEL", "41 07", code_not_text},
    {"VT", "0B", code_not_text},
    {"FF", "41 0C 42", code_not_text},
    {"SUB", "1A", code_not_text},
    {"US", "41 1F", code_not_text},
    {"control before a Shift JIS pair", "01 88 9F", code_not_text},
    // deciding escapes
    {"ESC $ @", "1B 24 40", code_jis},
    {"ESC $ B, whatever follows", "1B 24 42 B0 A1 00", code_jis},
    {"ESC $ ( B", "1B 24 28 42", code_jis},
    {"ESC $ ( D", "1B 24 28 44", code_jis},
    {"ESC $ ( J", "1B 24 28 4A", code_jis},
    {"ESC ( B", "41 1B 28 42", code_jis},
    {"ESC ( J", "1B 28 4A", code_jis},
    // escapes that are not text
    {"ESC ( I katakana", "1B 28 49 31 1B 28 42", code_not_text},
    {"ESC $ ( @", "1B 24 28 40", code_not_text},
    {"ESC K", "1B 4B", code_not_text},
    {"ESC H", "1B 48", code_not_text},
    {"lone ESC at the end", "41 1B", code_not_text},
    {"ESC $ cut short", "1B 24", code_not_text},
    {"ESC $ ( cut short", "41 1B 24 28", code_not_text},
    {"ESC ( cut short", "1B 28", code_not_text},
    // Shift JIS pairs
    {"hiragana a", "82 A0", code_sjis},
    {"EUC katakana shift reads as Shift JIS", "8E B1", code_sjis},
    {"lead 81 trail 40", "81 40", code_sjis},
    {"lead 9F trail FC", "9F FC", code_sjis},
    {"lead E0 trail 7E", "E0 7E", code_sjis},
    {"lead FC trail 40", "FC 40", code_sjis},
    // EUC-JP pairs
    {"EUC hiragana a", "A4 A2", code_euc},
    {"two half-width kana", "B1 B2", code_euc},
    {"lead FD", "FD A1", code_euc},
    {"lead FE trail FE", "FE FE", code_euc},
    // undecided pairs
    {"E0 A1", "E0 A1", code_undecided},
    {"kana then ASCII", "B1 41", code_undecided},
    {"81 7F", "81 7F", code_undecided},
    {"lead 80", "80 A1", code_undecided},
    {"lead A0", "A0 A1", code_undecided},
    {"lead FF", "FF 41", code_undecided},
    {"E0 80 trail EUC cannot have", "E0 80", code_undecided},
    {"lone 8-bit byte at the end", "41 42 B1", code_undecided},
    {"undecided pair, then a deciding pair", "E0 A1 B0 A1", code_euc},
    {"ESC hidden as the trail of an undecided pair", "80 1B 24 42", code_undecided},
    {"control hidden as a trail", "80 00", code_undecided},
    {"undecided pair, then a control", "E0 A1 07", code_not_text},
    // UTF-8: a line the two-byte codes would read is UTF-8 when it is well-formed UTF-8 and
    // has a sequence of three or four bytes or is well-formed in neither of those codes
    {"hiragana a in UTF-8", "E3 81 82", code_utf8},
    {"a UTF-8 line whose pairs read as Shift JIS", "E5 90 8D E5 89 8D", code_utf8},
    {"ASCII, then a three-byte sequence", "41 20 E2 82 AC", code_utf8},
    {"a four-byte sequence", "F0 9F 98 80", code_utf8},
    {"half-width katakana in UTF-8", "EF BD B6 EF BE 9E", code_utf8},
    {"last character cut short", "E3 81 82 E3 81", code_utf8},
    {"two-byte only, well-formed in neither", "41 C3 84", code_utf8},
    {"two-byte only, well-formed EUC-JP", "63 61 66 C3 A9", code_euc},
    {"one-kanji EUC-JP line bun", "CA B8", code_euc},
    {"one-kanji EUC-JP line nen", "C7 AF", code_euc},
    {"half-width kana the detector reads as EUC-JP", "CF B8 DB", code_euc},
    {"a character cut short inside the line", "E3 81 41", code_undecided},
    {"overlong two bytes", "E3 81 82 C0 AF", code_sjis},
    {"overlong three bytes", "E0 80 AF E3 81 82", code_euc},
    {"surrogate", "ED A0 80", code_undecided},
    {"above U+10FFFF", "F4 90 80 80", code_undecided},
    {"a JIS escape first decides as before", "1B 28 42 E3 81 82", code_jis},
    {"a control first decides as before", "01 E3 81 82", code_not_text},
};

// Drives every row of detect_cases through from_hex and detect_code. The checks are EXPECTs, so
// one bad row does not hide the rows after it.
TEST(detect_code, deciding_items)
{
    for (const auto& row : detect_cases) {
        // The trace lives until the end of this iteration and is added to both checks below.
        // Without it a failure would show two code names and not say which row they came from.
        SCOPED_TRACE(std::string(row.name) + ": " + row.input);
        const std::string line = from_hex(row.input);
        // Both sides go through name_of, so equal codes take the same return statement and give
        // the same literal.
        EXPECT_EQ(name_of(detect_code(line)), name_of(row.expected));
        // The same string is judged again straight away, so an answer that leaned on something
        // left behind by the first call would show up here, with the row still named by the trace.
        EXPECT_EQ(name_of(detect_code(line)), name_of(row.expected)) << "a second call must answer the same";
    }
}

// DEL, TAB, SO or SI at either side of the edges of the scan's 8-byte words, just before a
// deciding pair; the digits after it are no trail, so a scan that stepped onto the trail
// would not find a pair there. Each line is three whole words.
TEST(detect_code, control_before_a_pair_at_word_edges)
{
    struct control {
        const char* name;
        char byte;
    };
    struct deciding_pair {
        const char* bytes;
        text_code expected;
    };
    const control controls[] = {{"DEL", '\x7F'}, {"TAB", '\t'}, {"SO", '\x0E'}, {"SI", '\x0F'}};
    const deciding_pair pairs[] = {{"88 9F", code_sjis}, {"B0 A1", code_euc}};
    for (const control& c : controls) {
        for (const deciding_pair& pair : pairs) {
            for (const std::size_t at : {6, 7, 8, 9, 14, 15, 16, 17}) {
                const std::string line = std::string(at, 'A') + c.byte + from_hex(pair.bytes) + std::string(24 - at - 3, '0');
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at) + ", then " + pair.bytes + ": " +
                             to_hex(line));
                ASSERT_EQ(line.size(), 24u);
                EXPECT_EQ(name_of(detect_code(line)), name_of(pair.expected));
            }
        }
    }
}

// The pair rule as data: each row a range of leads, a range of trails and the answer for a
// line of one such pair. An undecided pair is stepped over whole, trail and all.
struct pair_row {
    // Both ends of each range are included, so a single value is written twice, as in 0x7F, 0x7F.
    // The bounds are unsigned rather than char because loops run up to and including 0xFF: an
    // 8-bit counter would wrap there and never end, and a signed char would make every lead
    // negative.
    unsigned lead_first, lead_last;
    unsigned trail_first, trail_last;
    text_code expected;
};

// The rows must cover all 128 * 256 pairs once each, so moving one bound means moving its
// neighbour's too. For leads 81..9F the trail ranges hold 64 + 63 + 1 + 125 + 3 = 256 values.
// Leads E0..FC fit both codes: trails 40..7E decide for Shift JIS, while A1..FC would suit either
// code and stay undecided. Trails 80..A0 after these leads are undecided as well, although EUC-JP
// has no such trail.
const pair_row pair_rule[] = {
    {0x80, 0x80, 0x00, 0xFF, code_undecided},
    {0x81, 0x9F, 0x00, 0x3F, code_undecided},
    {0x81, 0x9F, 0x40, 0x7E, code_sjis},
    {0x81, 0x9F, 0x7F, 0x7F, code_undecided},
    {0x81, 0x9F, 0x80, 0xFC, code_sjis},
    {0x81, 0x9F, 0xFD, 0xFF, code_undecided},
    {0xA0, 0xA0, 0x00, 0xFF, code_undecided},
    {0xA1, 0xDF, 0x00, 0xA0, code_undecided},
    {0xA1, 0xDF, 0xA1, 0xFE, code_euc},
    {0xA1, 0xDF, 0xFF, 0xFF, code_undecided},
    {0xE0, 0xFC, 0x00, 0x3F, code_undecided},
    {0xE0, 0xFC, 0x40, 0x7E, code_sjis},
    {0xE0, 0xFC, 0x7F, 0xFF, code_undecided},
    {0xFD, 0xFE, 0x00, 0xA0, code_undecided},
    {0xFD, 0xFE, 0xA1, 0xFE, code_euc},
    {0xFD, 0xFE, 0xFF, 0xFF, code_undecided},
    {0xFF, 0xFF, 0x00, 0xFF, code_undecided},
};

// Makes two checks in one pass over the table: the detector must agree with each row, and the rows
// together must leave no pair out and name none twice. The second is needed because a pair missing
// from the table would never reach the detector, and one listed twice with the same answer would
// still pass the first.
TEST(detect_code, pair_rule_over_every_lead_and_trail)
{
    // How many rows hold each 8-bit lead with each trail: one, for the rule to be whole.
    std::vector<int> rows_holding(128 * 256, 0);
    for (const auto& row : pair_rule) {
        // This has to be an ASSERT, which leaves the test, because the bounds become an index into
        // rows_holding. A lead under 0x80 would wrap the unsigned subtraction to a huge index, and
        // a trail over 0xFF would spill into the next lead's cells or, after lead FF, past the
        // end.
        ASSERT_TRUE(row.lead_first >= 0x80 && row.lead_last <= 0xFF && row.trail_last <= 0xFF)
            << "a row beyond the 8-bit leads: " << hex_byte(row.lead_first) << " " << hex_byte(row.trail_first);
        // Mismatches are counted per row and reported once. The row for leads 81..9F and trails
        // 80..FC alone tries 31 * 125 = 3875 pairs, and a broken rule would otherwise print a
        // failure for each.
        std::size_t wrong = 0;
        std::string first_wrong;
        for (unsigned lead = row.lead_first; lead <= row.lead_last; ++lead) {
            for (unsigned trail = row.trail_first; trail <= row.trail_last; ++trail) {
                // Each lead owns 256 neighbouring cells. Lead 88 with trail 9F lands in cell 8 *
                // 256 + 159 = 2207.
                ++rows_holding[(lead - 0x80) * 256 + trail];
                // The tail decides nothing and is in no UTF-8 line, so the pair alone decides.
                const std::string line = std::string{static_cast<char>(lead), static_cast<char>(trail)} + " \x80";
                // The tail matters for pairs such as C3 84. Alone they would be a whole UTF-8
                // line, well-formed in neither two-byte code, and answer code_utf8 as 41 C3 84
                // does in detect_cases, where the row here expects code_undecided.
                const text_code actual = detect_code(line);
                // The && stops the count from moving on a match, and the postfix ++ lets only the
                // first mismatch, the lowest lead and trail, set the text.
                if (actual != row.expected && wrong++ == 0)
                    first_wrong = to_hex(line.substr(0, 2)) + " reads as " + name_of(actual);
            }
        }
        // A non-fatal failure, raised after the row's loops are done, so the total is complete and
        // the remaining rows are still tried and counted.
        if (wrong > 0)
            ADD_FAILURE() << "leads " << hex_byte(row.lead_first) << ".." << hex_byte(row.lead_last) << ", trails "
                          << hex_byte(row.trail_first) << ".." << hex_byte(row.trail_last) << ": " << wrong
                          << " pairs not " << name_of(row.expected) << ", the first " << first_wrong;
    }
    // From here on the detector plays no part; only the table itself is checked. A count of 0 is a
    // gap between rows, and 2 or more is an overlap.
    std::size_t not_once = 0;
    std::string first_not_once;
    for (std::size_t i = 0; i < rows_holding.size(); ++i) {
        // Works the index back into its pair: cell 2207 gives lead 0x80 + 2207 / 256 = 88 and
        // trail 2207 % 256 = 9F. As above, only the first bad cell is kept for the message.
        if (rows_holding[i] != 1 && not_once++ == 0)
            first_not_once = hex_byte(0x80 + i / 256) + " " + hex_byte(i % 256) + " in " +
                             std::to_string(rows_holding[i]) + " rows";
    }
    EXPECT_EQ(not_once, 0u) << "pairs not in exactly one row, the first " << first_not_once;
}

// Only the first deciding item counts, and a line is judged with no memory of the last.
TEST(detect_code, each_line_stands_alone)
{
    // 82 A0 settles the line as Shift JIS before the EUC-JP pair A4 A2 is reached. The next line
    // holds the same pairs swapped, so a detector that counted pairs or favoured one code would
    // fail one of the two.
    EXPECT_EQ(detect_code(from_hex("82 A0 A4 A2")), code_sjis);
    EXPECT_EQ(detect_code(from_hex("A4 A2 82 A0")), code_euc);
    // The order of the calls matters. This line decides nothing by itself, so an answer carried
    // over from the EUC-JP line before it would show here.
    EXPECT_EQ(detect_code(from_hex("E0 A1")), code_undecided);
    // Likewise, plain letters must come out as ASCII straight after an undecided line.
    EXPECT_EQ(detect_code("plain"), code_ascii);
}

}  // namespace
}  // namespace tavrik
