// Lines read as their neighbours leave them, through the executable: a UTF-8 line whose
// 8-bit characters are all of two bytes, which Shift JIS or EUC-JP would also read, is
// UTF-8 after a UTF-8 line. Each file also goes in many copies, so that runs of lines take
// it. The expected bytes come from Python's codecs: each line decoded in the code the
// rule gives it, normalised by NFKC (for the half-width katakana, which come out
// full-width), and encoded as shift_jis, euc_jp or utf_8.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

#include "run_tool.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

namespace fs = std::filesystem;

struct context_case {
    const char* name;
    const char* input;  // lines ending in 0A
    const char* sjis;   // -s
    const char* euc;    // -e
    const char* utf8;   // -u
    bool repeats;       // its copies read as the first: it starts with a line that settles
};

const context_case cases[] = {
    // 日本語, § 1, Ω × 2, Жж, ± 0.5 °: every line UTF-8 (Ω × 2 on its own bytes).
    {"UTF-8 file",
     "e6 97 a5 e6 9c ac e8 aa 9e 0a c2 a7 20 31 0a ce a9 20 c3 97 20 32 0a d0 96 d0 b6 0a c2 b1 20 30 2e 35 20 c2 b0 0a",
     "93 fa 96 7b 8c ea 0A 81 98 20 31 0A 83 b6 20 81 7e 20 32 0A 84 47 84 77 0A 81 7d 20 30 2e 35 20 81 8b 0A",
     "c6 fc cb dc b8 ec 0A a1 f8 20 31 0A a6 b8 20 a1 df 20 32 0A a7 a8 a7 d8 0A a1 de 20 30 2e 35 20 a1 eb 0A",
     "e6 97 a5 e6 9c ac e8 aa 9e 0A c2 a7 20 31 0A ce a9 20 c3 97 20 32 0A d0 96 d0 b6 0A c2 b1 20 30 2e 35 20 c2 b0 0A",
     true},
    // 日本, then C3 BD (ﾃｽ in Shift JIS, ý in UTF-8), which the pair rule reads as EUC-JP 箪:
    // after a Shift JIS line, as today.
    {"Shift JIS file", "93 fa 96 7b 0a c3 bd 0a", "93 fa 96 7b 0A 92 5c 0A", "c6 fc cb dc 0A c3 bd 0A",
     "e6 97 a5 e6 9c ac 0A e7 ae aa 0A", true},
    // 日本, then 辿 (C3 A9, also é in UTF-8): EUC-JP after an EUC-JP line.
    {"EUC-JP file", "c6 fc cb dc 0a c3 a9 0a", "93 fa 96 7b 0A 92 48 0A", "c6 fc cb dc 0A c3 a9 0A",
     "e6 97 a5 e6 9c ac 0A e8 be bf 0A", true},
    // § before any line that settles reads as today (EUC-JP 則); after 日本語 as UTF-8.
    {"before any settled line", "c2 a7 0a e6 97 a5 e6 9c ac e8 aa 9e 0a c2 a7 0a", "91 a5 0A 93 fa 96 7b 8c ea 0A 81 98 0A",
     "c2 a7 0A c6 fc cb dc b8 ec 0A a1 f8 0A", "e5 89 87 0A e6 97 a5 e6 9c ac e8 aa 9e 0A c2 a7 0A", false},
    // 日本語 §, Shift JIS 日本 and C3 BD, 日本語 Ω: each two-byte line UTF-8 after a UTF-8
    // line, as today after the Shift JIS one.
    {"switching codes",
     "e6 97 a5 e6 9c ac e8 aa 9e 0a c2 a7 0a 93 fa 96 7b 0a c3 bd 0a e6 97 a5 e6 9c ac e8 aa 9e 0a ce a9 0a",
     "93 fa 96 7b 8c ea 0A 81 98 0A 93 fa 96 7b 0A 92 5c 0A 93 fa 96 7b 8c ea 0A 83 b6 0A",
     "c6 fc cb dc b8 ec 0A a1 f8 0A c6 fc cb dc 0A c3 bd 0A c6 fc cb dc b8 ec 0A a6 b8 0A",
     "e6 97 a5 e6 9c ac e8 aa 9e 0A c2 a7 0A e6 97 a5 e6 9c ac 0A e7 ae aa 0A e6 97 a5 e6 9c ac e8 aa 9e 0A ce a9 0A",
     true},
    // 日本語 ± °, EUC-JP 日本 辿, 日本語 ± °: the EUC-JP lines between UTF-8 ones.
    {"UTF-8 and EUC-JP",
     "e6 97 a5 e6 9c ac e8 aa 9e 0a c2 b1 20 c2 b0 0a c6 fc cb dc 0a c3 a9 0a e6 97 a5 e6 9c ac e8 aa 9e 0a c2 b1 20 c2 "
     "b0 0a",
     "93 fa 96 7b 8c ea 0A 81 7d 20 81 8b 0A 93 fa 96 7b 0A 92 48 0A 93 fa 96 7b 8c ea 0A 81 7d 20 81 8b 0A",
     "c6 fc cb dc b8 ec 0A a1 de 20 a1 eb 0A c6 fc cb dc 0A c3 a9 0A c6 fc cb dc b8 ec 0A a1 de 20 a1 eb 0A",
     "e6 97 a5 e6 9c ac e8 aa 9e 0A c2 b1 20 c2 b0 0A e6 97 a5 e6 9c ac 0A e8 be bf 0A e6 97 a5 e6 9c ac e8 aa 9e 0A c2 "
     "b1 20 c2 b0 0A",
     true},
};

// The bytes with each 0x0A as the line end the tool writes.
std::string with_line_ends(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes)
        out += c == '\n' ? test::tool_line_end() : std::string(1, c);
    return out;
}

std::string copies(const std::string& bytes, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += bytes;
    return out;
}

TEST(line_context, two_byte_utf8_lines_follow_their_neighbours)
{
    std::string pattern = (fs::temp_directory_path() / "tavrik_context_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    for (const context_case& c : cases) {
        for (const int count : {1, 400}) {
            if (count > 1 && !c.repeats)
                continue;
            std::ofstream(dir / "input", std::ios::binary) << copies(from_hex(c.input), count);
            const std::pair<const char*, const char*> outputs[] = {{"-s", c.sjis}, {"-e", c.euc}, {"-u", c.utf8}};
            for (const auto& [flag, expected] : outputs) {
                const test::tool_run run = test::run_tool({flag, "input"}, dir.string());
                EXPECT_EQ(run.status, 0) << c.name << " " << flag;
                EXPECT_EQ(to_hex(run.out), to_hex(with_line_ends(copies(from_hex(expected), count))))
                    << c.name << ", " << count << " copies, " << flag;
            }
        }
    }
    fs::remove_all(dir);
}

// A UTF-8 line with a broken sequence among good characters is UTF-8 when it opens with a
// sequence of three bytes and most of it is UTF-8: the good characters convert and the
// broken bytes pass through alone. 日本語 and です in Shift JIS and EUC-JP are Python's
// cp932 and euc_jp encodings of them.
TEST(line_context, damaged_utf8_lines)
{
    struct row {
        std::string name;
        std::string line, sjis, euc;
    };
    std::vector<row> rows;
    const std::pair<const char*, const char*> broken[] = {  // between 日本語 and です
        {"overlong", "C0 AF"},     {"surrogate", "ED A0 80"}, {"stray byte", "FF"},
        {"stray continuation", "80"}, {"cut short", "E3 81"},
    };
    for (const auto& [name, bytes] : broken)
        rows.push_back({name, from_hex("E6 97 A5 E6 9C AC E8 AA 9E") + from_hex(bytes) + from_hex("E3 81 A7 E3 81 99"),
                        from_hex("93 FA 96 7B 8C EA") + from_hex(bytes) + from_hex("82 C5 82 B7"),
                        from_hex("C6 FC CB DC B8 EC") + from_hex(bytes) + from_hex("A4 C7 A4 B9")});
    // One whose bytes pair up as Shift JIS by chance is UTF-8 all the same: 実行ファイ, E3 83
    // 5A (ル with its last byte lost), は, a line of the Japanese manual pages.
    rows.push_back({"well-formed Shift JIS", from_hex("E5 AE 9F E8 A1 8C E3 83 95 E3 82 A1 E3 82 A4 E3 83 5A E3 81 AF"),
                    from_hex("8E C0 8D 73 83 74 83 40 83 43 E3 83 5A 82 CD"),
                    from_hex("BC C2 B9 D4 A5 D5 A5 A1 A5 A4 E3 83 5A A4 CF")});
    std::string pattern = (fs::temp_directory_path() / "tavrik_damaged_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    for (const row& r : rows) {
        const std::pair<const char*, std::string> outputs[] = {{"-s", r.sjis}, {"-e", r.euc}, {"-u", r.line}};
        for (const int count : {1, 300}) {
            std::ofstream(dir / "input", std::ios::binary) << copies(r.line + "\n", count);
            for (const auto& [flag, expected] : outputs) {
                const test::tool_run run = test::run_tool({flag, "input"}, dir.string());
                EXPECT_EQ(to_hex(run.out), to_hex(with_line_ends(copies(expected + "\n", count))))
                    << r.name << ", " << count << " copies, " << flag;
            }
        }
    }
    // A damaged Shift JIS line that holds well-formed UTF-8 sequences by chance stays Shift
    // JIS: .SH, then EA 92 98 8D EC 8C A0, of which only two sequences are of three bytes.
    const std::string sjis = from_hex("2E 53 48 EA 92 98 8D EC 8C A0");
    std::ofstream(dir / "input", std::ios::binary) << sjis + "\n";
    const test::tool_run run = test::run_tool({"-s", "input"}, dir.string());
    EXPECT_EQ(to_hex(run.out), to_hex(with_line_ends(sjis + "\n")));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavrik
