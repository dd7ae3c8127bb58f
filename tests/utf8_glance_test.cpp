// The glance at a run of UTF-8 lines by which the report counts the run at once: where it
// is sure and finds as many '?' in the output as in the input, no line has a fault. Held to
// the count of each line's faults for every character, and for the bytes it must see.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "fast/kernels.h"
#include "fast/line_faults_table.h"
#include "fast/question_marks.h"
#include "test_support.h"
#include "write/output_growth.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

const text_code outputs[] = {code_sjis, code_euc, code_jis};

// The line, as the line loop writes it in output_code, with its 0x0A.
std::string written(std::string_view line, text_code output_code)
{
    std::string out(output_room(output_code, line.size()) + 1, '\0');
    auto* const at = reinterpret_cast<std::uint8_t*>(out.data());
    const std::uint8_t* const end = active_kernels().write_line(at, line, code_utf8, output_code);
    out.resize(static_cast<std::size_t>(end - at));
    return out + "\n";
}

// Whether the glance lets the report count the lines (each with its 0x0A) as free of faults.
bool counted_at_once(const std::string& lines, const std::string& output, text_code output_code)
{
    const utf8_glance glance = glance_at_utf8_run(lines, output_code);
    return !glance.unsure && glance.questions == ascii_questions(output, output_code);
}

// The UTF-8 form of a code point.
std::string utf8_of(std::uint32_t cp)
{
    std::string s;
    if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    return s + static_cast<char>(0x80 | (cp & 0x3F));
}

// Every character from U+0080 up (past U+FFFF, one in 61), after a '?' and a kana, in a
// line long enough for a block: counted at once exactly when it has a code in the output,
// but the user-defined ones, which EUC-JP and JIS leave to the line by line count.
TEST(utf8_glance, counted_at_once_exactly_without_faults)
{
    if (active_kernels().glance_at_utf8_bytes == nullptr)
        GTEST_SKIP() << "no glance at this level";
    const std::string before = "text ? " + from_hex("E3 81 82") + " and more text to fill a block ";
    for (std::uint32_t cp = 0x80; cp < 0x110000; cp += cp < 0x10000 ? 1 : 61) {
        if (cp >= 0xD800 && cp < 0xE000)
            continue;
        const std::string line = before + utf8_of(cp);
        for (const text_code output_code : outputs) {
            const line_faults faults = count_line_faults(line, code_utf8, output_code);
            const bool clean = faults.broken == 0 && faults.no_code == 0;
            const bool user_defined = cp >= 0xE000 && cp < 0xF000 && output_code != code_sjis;
            const bool at_once = counted_at_once(line + "\n", written(line, output_code), output_code);
            ASSERT_EQ(at_once, clean && !user_defined) << std::hex << "U+" << cp << " in " << output_code;
        }
    }
}

// Lines whose bytes the glance must see, as the detector takes them into a UTF-8 run, after
// lines that put them at each place in a block: {bytes, unsure in Shift JIS, in EUC-JP}.
struct unsure_row {
    const char* hex;
    bool sjis;
    bool euc;
};

const unsure_row unsure_rows[] = {
    {"E3 81 82", false, false},                // あ
    {"E3 81 82 E3 81", true, true},            // あ, あ cut short
    {"E3 81 82 C3", true, true},               // a lead of two bytes last
    {"E3 81 82 F0 9F 98", true, true},         // a lead of four bytes, cut short
    {"E3 81 82 E3 81 0D", true, true},         // cut short before CR LF
    {"E3 81 82 0D", false, false},             // CR LF
    {"E3 81 82 80 61", true, true},            // a continuation alone
    {"61 C2 41", true, true},                  // a lead before ASCII
    {"E3 81 82 09 61 0E 62 0F", false, false}, // TAB, SO, SI
    {"E3 81 82 01", true, true},               // a control
    {"E3 81 82 00", true, true},               // NUL
    {"1B 24 42 E3 81 82", true, true},         // ESC
    {"E3 81 82 EE 80 80", false, true},        // user-defined: none in EUC-JP and JIS
};

TEST(utf8_glance, sees_broken_bytes_controls_and_user_defined_leads)
{
    if (active_kernels().glance_at_utf8_bytes == nullptr)
        GTEST_SKIP() << "no glance at this level";
    for (const unsure_row& row : unsure_rows) {
        for (std::size_t shift = 0; shift < 70; ++shift) {
            const std::string lines = std::string(shift, 'a') + "\n" + from_hex(row.hex) + "\n" + "b\n";
            EXPECT_EQ(glance_at_utf8_run(lines, code_sjis).unsure, row.sjis) << row.hex << " after " << shift;
            EXPECT_EQ(glance_at_utf8_run(lines, code_euc).unsure, row.euc) << row.hex << " after " << shift;
            EXPECT_EQ(glance_at_utf8_run(lines, code_jis).unsure, row.euc) << row.hex << " after " << shift;
        }
    }
}

// Every byte below 0x80 after a kana, at each place in a block: unsure exactly at the
// controls that may make a line no text (all below 0x20 but TAB, LF, CR, SO and SI).
TEST(utf8_glance, unsure_at_each_control)
{
    if (active_kernels().glance_at_utf8_bytes == nullptr)
        GTEST_SKIP() << "no glance at this level";
    for (unsigned b = 0; b < 0x80; ++b) {
        if (b == '\n')
            continue;
        const bool control = b < 0x20 && b != '\t' && b != '\r' && b != 0x0E && b != 0x0F;
        for (std::size_t shift = 0; shift < 40; ++shift) {
            const std::string lines = std::string(shift, 'a') + from_hex("E3 81 82") + static_cast<char>(b) + "b\n";
            for (const text_code output_code : outputs)
                EXPECT_EQ(glance_at_utf8_run(lines, output_code).unsure, control) << std::hex << b << " after " << shift;
        }
    }
}

// The '?' that JIS output writes as ASCII, not the 0x3F of a kanji pair.
TEST(utf8_glance, ascii_questions_of_jis_output)
{
    struct row {
        const char* hex;
        std::size_t questions;
    };
    const row rows[] = {
        {"3F 61 3F", 2},
        {"1B 24 42 30 3F 1B 28 42 3F", 1},           // kanji 0x303F, then '?'
        {"3F 1B 24 42 3F 21 3F 3F 1B 28 42", 1},     // '?', then two kanji
        {"1B 24 28 44 3F 3F 1B 28 42 3F 3F 0A 3F", 3},  // a JIS X 0212 pair, then '?' in ASCII
    };
    // Each row at every place in the 64-byte steps of the count, and after a kanji run
    // that ASCII closes, with ASCII after it to make the last step whole or not.
    for (const row& r : rows) {
        for (std::size_t shift = 0; shift < 140; ++shift) {
            const std::string output = std::string(shift, 'a') + from_hex("1B 24 42 30 3F 1B 28 42") +
                                       from_hex(r.hex) + std::string(shift % 67, 'b');
            EXPECT_EQ(ascii_questions(output, code_jis), r.questions) << to_hex(output);
        }
    }
    EXPECT_EQ(ascii_questions(from_hex("3F 82 3F 3F"), code_sjis), 3u);
}

// The '?' in ASCII, byte by byte: the set changes at each escape, to ASCII at ESC ( B.
std::size_t ascii_questions_byte_by_byte(std::string_view output)
{
    std::size_t questions = 0;
    bool in_ascii = true;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\x1B')
            in_ascii = output.substr(i, 3) == "\x1B(B";
        questions += in_ascii && output[i] == '?' ? 1 : 0;
    }
    return questions;
}

// Random strings of escapes, their pieces, '?' and other bytes, cut short anywhere.
TEST(utf8_glance, ascii_questions_of_random_jis_output)
{
    const std::string_view pieces[] = {"\x1B(B", "\x1B$B", "\x1B(J", "\x1B$(D", "\x1B", "(", "B", "?", "??", "a", "\n"};
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string output;
        seed = seed * 1103515245 + 12345;
        const std::size_t length = seed >> 16 & 0x1FF;
        while (output.size() < length) {
            seed = seed * 1103515245 + 12345;
            output += pieces[(seed >> 16) % std::size(pieces)];
        }
        output.resize(length);
        ASSERT_EQ(ascii_questions(output, code_jis), ascii_questions_byte_by_byte(output)) << to_hex(output);
    }
}

}  // namespace
}  // namespace tavrik
