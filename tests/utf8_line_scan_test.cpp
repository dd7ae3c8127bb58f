// The detector's word scan of UTF-8 lines against its plain scan: the same answer for every
// line, on lines built from the pieces each of its paths takes, cut anywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "detect/detect_code.h"
#include "fast/utf8_line_scan.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// Pieces of lines: ASCII runs, three-byte sequences on the word path (E1..EC) and off it,
// two- and four-byte ones, overlong forms, surrogates, stray continuations, and pairs of
// the two-byte codes.
const std::vector<std::string> pieces = {
    "61",          "20 61 62 63 64 65 66 67 68", "E3 81 82",    "E6 97 A5",    "EC BF BF",    "E0 A0 80",    "ED 9F BF",
    "EE 80 80",    "EF BD B1",     "C2 A7",       "C3 97",       "D0 96",       "F0 9F 98 80", "F4 8F BF BF",
    "E0 80 80",    "ED A0 80",     "C0 AF",       "F4 90 80 80", "F5 80 80 80", "80",          "BF",
    "E3 81",       "82 A0",        "A4 A2",       "8E B1",       "FF",          "09",
};


TEST(utf8_line_scan, word_scan_gives_the_plain_answer)
{
    std::mt19937 random(20270103);
    std::size_t wrong = 0;
    std::string first_wrong;
    for (int n = 0; n < 200000; ++n) {
        std::string line;
        const int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k)
            line += from_hex(pieces[random() % pieces.size()]);
        line.resize(line.size() - random() % (line.size() + 1) / 3);  // cut short, maybe inside a piece
        const auto* p = reinterpret_cast<const std::uint8_t*>(line.data());
        bool plain_long = false;
        bool words_long = false;
        const bool plain = scan_utf8(p, p + line.size(), plain_long);
        const bool words = scan_utf8_words(p, p + line.size(), words_long);
        const text_code plain_code = detect_code_from(line, 0);
        const text_code words_code = detect_line_code(line, 0);
        if ((plain != words || (plain && plain_long != words_long) || plain_code != words_code) && wrong++ == 0)
            first_wrong = to_hex(line) + ": plain " + std::to_string(plain) + "/" + std::to_string(plain_long) + "/" +
                          std::to_string(plain_code) + ", words " + std::to_string(words) + "/" +
                          std::to_string(words_long) + "/" + std::to_string(words_code);
    }
    EXPECT_EQ(wrong, 0u) << "lines where the scans differ, the first " << first_wrong;
}

}  // namespace
}  // namespace tavrik
