// The block scan for plain ASCII lines against a byte-by-byte statement of it, around every
// step width (16, 64, and the 32-byte compares where the processor has AVX2).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fast/text_scan.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::to_hex;

// Where the plain text bytes of p[0..n) end, after which 0x0A the last complete line ends,
// and the first 0x0A after that end.
plain_text_scan expected_scan(const std::uint8_t* p, std::size_t n)
{
    plain_text_scan scan{0, 0, no_lf};
    while (scan.length < n && is_plain_text_byte(p[scan.length])) {
        if (p[scan.length] == 0x0A)
            scan.lines_end = scan.length + 1;
        ++scan.length;
    }
    for (std::size_t i = scan.length; i < n; ++i) {
        if (p[i] == 0x0A) {
            scan.next_lf = i;
            break;
        }
    }
    return scan;
}

void expect_scans_match(std::mt19937& random, unsigned line_length)
{
    std::vector<std::uint8_t> text(800 + 4);
    for (auto& b : text)
        b = random() % line_length == 0 ? 0x0A : static_cast<std::uint8_t>(0x20 + random() % 0x5F);
    // Plain bytes that stop a wide step (TAB, SO, SI), one that does not (DEL), and bytes
    // that end the scan: controls, CR, 0x1A, ESC, 8-bit bytes.
    const std::uint8_t odd_bytes[] = {0x09, 0x0E, 0x0F, 0x7F, 0x00, 0x0D, 0x1A, 0x1B, 0x1F, 0x80, 0xA4, 0xFF};
    const std::size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 191, 192, 255, 256, 300, 800};
    for (const std::size_t offset : {0, 1, 3}) {  // unaligned starts
        for (const std::size_t n : lengths) {
            for (const std::uint8_t odd : odd_bytes) {
                for (std::size_t at = 0; at <= n; at += 1 + at / 8) {
                    std::vector<std::uint8_t> bytes(text.begin() + offset, text.begin() + offset + n);
                    if (at < n)
                        bytes[at] = odd;  // at == n: no odd byte at all
                    // A second one further on, so that a scan past the first one shows.
                    if (at + 70 < n)
                        bytes[at + 70] = odd;
                    const plain_text_scan expected = expected_scan(bytes.data(), n);
                    const plain_text_scan actual = scan_plain_text(bytes.data(), n);
                    const bool same = actual.length == expected.length && actual.lines_end == expected.lines_end &&
                                      (actual.next_lf == no_lf || actual.next_lf == expected.next_lf);
                    if (!same) {
                        ADD_FAILURE() << "lines of about " << line_length << " bytes, length " << n << ", offset "
                                      << offset << ", byte "
                                      << to_hex(std::string(1, static_cast<char>(odd))) << " at " << at
                                      << ": length " << actual.length << " instead of " << expected.length
                                      << ", lines end " << actual.lines_end << " instead of " << expected.lines_end
                                      << ", next LF " << actual.next_lf << " instead of " << expected.next_lf;
                        return;
                    }
                }
            }
        }
    }
}

TEST(scan_plain_text, matches_byte_by_byte_scan)
{
    std::mt19937 random(2024);
    // Printable ASCII with a line end now and then, the text the wide steps run over: short
    // lines, and long ones, whose last line end lies steps back from where the scan stops.
    for (const unsigned line_length : {24u, 400u})
        expect_scans_match(random, line_length);
}

TEST(find_line_end, finds_first_line_end_at_every_offset)
{
    // Around the first 64 bytes, the 16-byte steps and the tail after them; a second 0x0A
    // behind the first.
    for (std::size_t n = 0; n <= 150; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            std::vector<std::uint8_t> bytes(n, 0x8A);  // 0x0A with the high bit: no line end
            if (at < n)
                bytes[at] = 0x0A;
            if (at + 5 < n)
                bytes[at + 5] = 0x0A;
            EXPECT_EQ(find_line_end(bytes.data(), n), at) << "length " << n;
        }
    }
}

}  // namespace
}  // namespace tavrik
