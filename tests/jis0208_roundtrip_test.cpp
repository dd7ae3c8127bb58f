// Every JIS X 0208 code through every pair of encodings, one per line and many per line.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "front/convert_line.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::to_hex;

constexpr std::uint32_t first_row = 0x21, last_row = 0x7E;
constexpr std::uint32_t first_cell = 0x21, last_cell = 0x7E;

// Shift JIS bytes of a row/cell code (rows 0x21..0x98), counted from the start of the
// code space: rows 2k and 2k+1 share lead 0x81 + k, which skips 0xA0..0xDF; the first row
// of the two takes trails 0x40.. without 0x7F, the second row 0x9F..0xFC.
// Cross-checked with glibc iconv: all 94 x 94 EUC-JP pairs, one per line, through
//   iconv -c -f EUC-JP -t SHIFT_JIS
// give these bytes on each of the 6879 lines that iconv does not empty.
std::string sjis_bytes(std::uint32_t code)
{
    const std::uint32_t row_index = (code >> 8) - first_row;
    const std::uint32_t cell_index = (code & 0xFF) - first_cell;
    std::uint32_t lead = 0x81 + row_index / 2;
    if (lead >= 0xA0)
        lead += 0xE0 - 0xA0;
    std::uint32_t trail;
    if (row_index % 2 == 0) {
        trail = 0x40 + cell_index;
        if (trail >= 0x7F)
            ++trail;
    } else {
        trail = 0x9F + cell_index;
    }
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

std::string euc_bytes(std::uint32_t code)
{
    const std::uint32_t euc = code | 0x8080;
    return {static_cast<char>(euc >> 8), static_cast<char>(euc & 0xFF)};
}

const std::string kanji_in = "\x1B$B";  // ESC $ B
const std::string ascii_in = "\x1B(B";  // ESC ( B

// The line that holds the codes in the given encoding.
std::string encode(text_code encoding, const std::vector<std::uint32_t>& codes)
{
    std::string line;
    for (const std::uint32_t code : codes) {
        if (encoding == code_sjis) {
            line += sjis_bytes(code);
        } else {
            const std::string euc = euc_bytes(code);
            line += encoding == code_euc ? euc : std::string{char(euc[0] & 0x7F), char(euc[1] & 0x7F)};
        }
    }
    return encoding == code_jis ? kanji_in + line + ascii_in : line;
}

std::vector<std::uint32_t> row_codes(std::uint32_t row)
{
    std::vector<std::uint32_t> codes;
    for (std::uint32_t cell = first_cell; cell <= last_cell; ++cell)
        codes.push_back(row << 8 | cell);
    return codes;
}

const text_code encodings[] = {code_jis, code_sjis, code_euc};
const char* name_of(text_code encoding)
{
    return encoding == code_jis ? "JIS" : encoding == code_sjis ? "Shift JIS" : "EUC-JP";
}

// Converts each line and compares; stops after a few mismatches so a fault stays readable.
void expect_lines(const std::vector<std::vector<std::uint32_t>>& lines)
{
    for (const text_code from : encodings) {
        for (const text_code to : encodings) {
            SCOPED_TRACE(std::string(name_of(from)) + " to " + name_of(to));
            int mismatches = 0;
            for (const auto& codes : lines) {
                const std::string actual = convert_line(encode(from, codes), to, from);
                const std::string expected = encode(to, codes);
                if (actual != expected) {
                    ADD_FAILURE() << "first code " << std::hex << codes.front() << ": got "
                                  << to_hex(actual) << ", want " << to_hex(expected);
                    if (++mismatches == 5)
                        break;
                }
            }
        }
    }
}

TEST(jis0208_roundtrip, one_code_per_line)
{
    std::vector<std::vector<std::uint32_t>> lines;
    for (std::uint32_t row = first_row; row <= last_row; ++row)
        for (const std::uint32_t code : row_codes(row))
            lines.push_back({code});
    expect_lines(lines);
}

TEST(jis0208_roundtrip, many_codes_per_line)
{
    std::vector<std::vector<std::uint32_t>> lines;
    std::vector<std::uint32_t> all_codes;
    for (std::uint32_t row = first_row; row <= last_row; ++row) {
        lines.push_back(row_codes(row));
        all_codes.insert(all_codes.end(), lines.back().begin(), lines.back().end());
    }
    lines.push_back(all_codes);
    expect_lines(lines);
}

TEST(jis0208_roundtrip, jis_lines_ignore_the_assumption)
{
    for (const text_code assumption : encodings) {
        SCOPED_TRACE(name_of(assumption));
        for (std::uint32_t row = first_row; row <= last_row; ++row)
            EXPECT_EQ(to_hex(convert_line(encode(code_jis, row_codes(row)), code_euc, assumption)),
                      to_hex(encode(code_euc, row_codes(row))));
    }
}

// EUC-JP pairs with a lead E0..F9 and a trail A1..FC are Shift JIS pairs too: the detector
// leaves them undecided, and assumed to be Shift JIS they are read as Shift JIS.
TEST(jis0208_roundtrip, undecided_euc_read_as_sjis)
{
    std::map<std::string, std::uint32_t> code_of_sjis;
    for (std::uint32_t row = first_row; row <= 0x98; ++row)
        for (const std::uint32_t code : row_codes(row))
            code_of_sjis[sjis_bytes(code)] = code;

    for (std::uint32_t row = 0x60; row <= 0x79; ++row) {
        for (std::uint32_t cell = first_cell; cell <= 0x7C; ++cell) {
            const std::string line = euc_bytes(row << 8 | cell);
            SCOPED_TRACE(to_hex(line));
            const std::uint32_t sjis_code = code_of_sjis.at(line);
            ASSERT_NE(sjis_code, row << 8 | cell);
            EXPECT_EQ(to_hex(convert_line(line, code_euc, code_sjis)), to_hex(euc_bytes(sjis_code)));
            EXPECT_EQ(to_hex(convert_line(line, code_sjis, code_euc)), to_hex(sjis_bytes(row << 8 | cell)));
        }
    }
}

// Shift JIS pairs with a lead E0..EF and a trail 80..FC are undecided too; assumed to be
// EUC-JP, a trail A1..FE makes an EUC-JP pair and any other trail leaves both bytes alone.
TEST(jis0208_roundtrip, undecided_sjis_read_as_euc)
{
    for (std::uint32_t row = 0x5F; row <= last_row; ++row) {
        for (const std::uint32_t code : row_codes(row)) {
            const std::string line = sjis_bytes(code);
            const auto lead = static_cast<std::uint8_t>(line[0]);
            const auto trail = static_cast<std::uint8_t>(line[1]);
            if (trail < 0x80)
                continue;  // a trail 40..7E decides Shift JIS
            SCOPED_TRACE(to_hex(line));
            const std::string as_euc =
                trail >= 0xA1 ? sjis_bytes(std::uint32_t(lead - 0x80) << 8 | (trail - 0x80)) : line;
            EXPECT_EQ(to_hex(convert_line(line, code_sjis, code_euc)), to_hex(as_euc));
            EXPECT_EQ(to_hex(convert_line(line, code_euc, code_sjis)), to_hex(euc_bytes(code)));
        }
    }
}

}  // namespace
}  // namespace tavrik
