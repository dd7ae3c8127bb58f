// Every entry of the Unicode tables against glibc iconv on this machine, both ways.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/code_char.h"
#include "core/sjis_pair.h"
#include "test_support.h"
#include "unicode/utf8_tables.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// Runs iconv -c -f from -t to over the lines, one per input line, and returns its lines.
// Throws where iconv cannot run, so that a machine without it fails these tests.
std::vector<std::string> iconv_lines(const char* from, const char* to,
                                     const std::vector<std::string>& lines)
{
    std::string input;
    for (const std::string& line : lines)
        input += line + '\n';
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        execlp("iconv", "iconv", "-c", "-f", from, "-t", to, static_cast<char*>(nullptr));
        std::perror("iconv");
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);

    // iconv writes as it reads, so the input goes in from a thread of its own; where iconv
    // never started, the write fails instead of raising SIGPIPE.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::thread writer([&] {
        for (std::size_t done = 0; done < input.size();) {
            const ssize_t n = write(to_child[1], input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        close(to_child[1]);
    });
    std::string output;
    char buffer[1 << 16];
    for (ssize_t n; (n = read(from_child[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(from_child[0]);
    writer.join();
    sigaction(SIGPIPE, &before, nullptr);

    int status = 0;
    waitpid(pid, &status, 0);
    const std::string command = std::string("iconv -c -f ") + from + " -t " + to;
    // 1: -c left something out, which newer versions say that way; 127: no iconv.
    if (!WIFEXITED(status))
        throw std::runtime_error(command + " was killed");
    if (WEXITSTATUS(status) > 1)
        throw std::runtime_error(command + " failed, exit status " +
                                 std::to_string(WEXITSTATUS(status)));
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(output.substr(start, end - start));
    if (out.size() != lines.size())
        throw std::runtime_error(command + " gave " + std::to_string(out.size()) +
                                 " lines for " + std::to_string(lines.size()));
    return out;
}

std::string utf8_of(std::uint32_t code_point)
{
    std::string bytes;
    if (code_point < 0x80) {
        bytes += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        bytes += static_cast<char>(0xC0 | code_point >> 6);
        bytes += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        bytes += static_cast<char>(0xE0 | code_point >> 12);
        bytes += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return bytes;
}

// The code point of one UTF-8 character of up to three bytes; throws for anything else,
// such as a line of two characters.
std::uint32_t code_point_of(const std::string& utf8)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i]));
    };
    if (utf8.size() == 1 && byte(0) < 0x80)
        return byte(0);
    if (utf8.size() == 2 && (byte(0) & 0xE0) == 0xC0)
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    if (utf8.size() == 3 && (byte(0) & 0xF0) == 0xE0)
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    throw std::runtime_error("not one character of the BMP: " + to_hex(utf8));
}

// The table entry that stands for these UTF-8 bytes.
std::uint32_t entry_of(const std::string& utf8)
{
    std::uint32_t entry = static_cast<std::uint32_t>(utf8.size()) << 24;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])) << 8 * i;
    return entry;
}

std::string hex_code(std::uint32_t value, int digits = 4)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::vector<std::uint32_t> codes_of_rows(std::uint32_t first_row, std::uint32_t last_row)
{
    std::vector<std::uint32_t> codes;
    for (std::uint32_t row = first_row; row <= last_row; ++row)
        for (std::uint32_t cell = 0x21; cell <= 0x7E; ++cell)
            codes.push_back(row << 8 | cell);
    return codes;
}

std::string sjis_bytes(std::uint32_t code)
{
    const std::uint32_t pair = jis_to_sjis_pair(code);
    return {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
}

std::string euc_supplement_bytes(std::uint32_t code)
{
    return {'\x8F', static_cast<char>(code >> 8 | 0x80), static_cast<char>((code & 0xFF) | 0x80)};
}

struct decoded_code {
    std::uint32_t code;
    std::string utf8;  // empty where iconv gives no character
};

// What iconv makes of each code's bytes. iconv -c drops only the first byte of bytes it
// has no character for and reads on, so such a line can show the character of the bytes
// after it; each code's line is therefore followed by a line of those bytes alone, and
// where the two lines agree the code gave nothing.
std::vector<decoded_code> decode_all(const char* from, const std::vector<std::uint32_t>& codes,
                                     std::string (*bytes_of)(std::uint32_t))
{
    std::vector<std::string> lines;
    for (const std::uint32_t code : codes) {
        lines.push_back(bytes_of(code));
        lines.push_back(lines.back().substr(1));
    }
    const std::vector<std::string> out = iconv_lines(from, "UTF-8", lines);
    std::vector<decoded_code> decoded;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string& line = out[2 * i];
        const bool has_char = !line.empty() && line != out[2 * i + 1];
        if (has_char)
            code_point_of(line);  // throws unless the line is one character
        decoded.push_back({codes[i], has_char ? line : std::string()});
    }
    return decoded;
}

// One iconv run per table and direction for the whole test program.
const std::vector<decoded_code>& cp932_decoded()
{
    static const auto decoded = decode_all("CP932", codes_of_rows(0x21, 0x98), sjis_bytes);
    return decoded;
}

const std::vector<decoded_code>& supplement_decoded()
{
    static const auto decoded =
        decode_all("EUC-JP", codes_of_rows(0x21, 0x7E), euc_supplement_bytes);
    return decoded;
}

// Differences found in a table, the first few shown in full, so that a wrong table prints
// a count rather than thousands of lines.
struct mismatches {
    int count = 0;
    std::string shown;
    void add(const std::string& what)
    {
        if (count++ < 12)
            shown += what + '\n';
    }
};

template <std::size_t N>
void expect_forward_table(const std::array<std::uint32_t, N>& table,
                          const std::vector<decoded_code>& decoded)
{
    ASSERT_EQ(decoded.size(), N);
    const std::string replacement = "EF BF BD";  // U+FFFD
    mismatches found;
    for (const decoded_code& item : decoded) {
        const std::string expected = item.utf8.empty() ? from_hex(replacement) : item.utf8;
        const std::uint32_t entry = table[utf8_table_index(item.code)];
        if (entry != entry_of(expected))
            found.add(hex_code(item.code) + ": table " + hex_code(entry, 8) + ", iconv " +
                      to_hex(expected) + " = " + hex_code(entry_of(expected), 8));
    }
    EXPECT_EQ(found.count, 0) << found.shown;
}

TEST(utf8_tables, kanji_utf8_is_cp932)
{
    expect_forward_table(kanji_utf8, cp932_decoded());
}

TEST(utf8_tables, supplement_utf8_is_euc_jp)
{
    expect_forward_table(supplement_utf8, supplement_decoded());
}

// Characters with no code of their own, read as their look-alikes. glibc's CP932 writes
// these pairs too, except for U+00A5 and U+203E, which it writes as ASCII, and the
// combining marks, which it cannot write.
struct fold_row {
    std::uint32_t code_point;
    std::uint32_t code;
    const char* cp932;  // what iconv -t CP932 gives
};
const fold_row folds[] = {
    {0x301C, 0x2141, "81 60"},  // 〜 wave dash -> ～
    {0x2016, 0x2142, "81 61"},  // ‖ -> ∥
    {0x2212, 0x215D, "81 7C"},  // − minus sign -> －
    {0x00A2, 0x2171, "81 91"},  // ¢ -> ￠
    {0x00A3, 0x2172, "81 92"},  // £ -> ￡
    {0x00AC, 0x224C, "81 CA"},  // ¬ -> ￢
    {0x2014, 0x213D, "81 5C"},  // — em dash -> ―
    {0x00A5, 0x216F, "5C"},     // ¥ -> ￥
    {0x203E, 0x2131, "7E"},     // ‾ overline -> ￣
    // The combining sound marks, where no kana before them takes them, read as their
    // spacing forms; CP932 has no code for them, and iconv -c drops them.
    {0x3099, 0x212B, ""},  // combining voiced sound mark -> ゛
    {0x309A, 0x212C, ""},  // combining semi-voiced sound mark -> ゜
};

bool is_ibm_row(std::uint32_t code)
{
    return (code >> 8) >= 0x93 && (code >> 8) <= 0x97;
}

// The inverse as iconv's characters give it: set_kanji before set_supplement, IBM extension
// rows last among set_kanji, else the lower code; then the folds, which must be new.
std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> expected_inverse()
{
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> inverse;
    const auto add = [&](const std::vector<decoded_code>& decoded, std::uint32_t set, bool ibm) {
        for (const decoded_code& item : decoded)
            if (!item.utf8.empty() && is_ibm_row(item.code) == ibm)
                inverse.emplace(code_point_of(item.utf8), std::pair{item.code, set});
    };
    add(cp932_decoded(), set_kanji, false);
    add(cp932_decoded(), set_kanji, true);
    add(supplement_decoded(), set_supplement, false);
    for (const fold_row& fold : folds) {
        EXPECT_EQ(inverse.count(fold.code_point), 0u) << hex_code(fold.code_point);
        inverse[fold.code_point] = {fold.code, set_kanji};
    }
    return inverse;
}

std::string inverse_text(std::uint32_t code_point, std::uint32_t code, std::uint32_t set)
{
    return "U+" + hex_code(code_point) + " -> " + hex_code(code) + " set " + std::to_string(set);
}

TEST(utf8_tables, utf8_to_jis_is_the_inverse)
{
    const auto expected = expected_inverse();
    ASSERT_EQ(utf8_to_jis.size(), expected.size());
    mismatches found;
    auto want = expected.begin();
    for (const utf8_jis_entry& entry : utf8_to_jis) {
        const std::string table = inverse_text(entry.code_point, entry.jis_code, entry.set);
        const auto [code, set] = want->second;
        const std::string iconv = inverse_text(want->first, code, set);
        if (table != iconv)
            found.add("table " + table + ", iconv " + iconv);
        ++want;
    }
    EXPECT_EQ(found.count, 0) << found.shown;
}

// Each entry's character written back by iconv gives the entry's code, except where glibc's
// CP932 picks the IBM extension pair of a character that the NEC-selected rows hold too
// (373 of them): normalisation turns that pair into the NEC-selected code the table holds.
TEST(utf8_tables, utf8_to_jis_writes_back_through_iconv)
{
    std::map<std::uint32_t, std::uint32_t> fold_of;
    std::map<std::uint32_t, std::string> fold_bytes;
    for (const fold_row& fold : folds) {
        fold_of[fold.code_point] = fold.code;
        fold_bytes[fold.code_point] = fold.cp932;
    }
    std::map<std::string, std::uint32_t> code_of_pair;
    std::map<std::uint32_t, std::string> utf8_of_code;
    for (const decoded_code& item : cp932_decoded()) {
        code_of_pair[sjis_bytes(item.code)] = item.code;
        utf8_of_code[item.code] = item.utf8;
    }

    std::vector<std::string> kanji_chars, supplement_chars;
    std::vector<const utf8_jis_entry*> kanji_entries, supplement_entries;
    for (const utf8_jis_entry& entry : utf8_to_jis) {
        const bool kanji = entry.set == set_kanji;
        (kanji ? kanji_chars : supplement_chars).push_back(utf8_of(entry.code_point));
        (kanji ? kanji_entries : supplement_entries).push_back(&entry);
    }
    const auto cp932 = iconv_lines("UTF-8", "CP932", kanji_chars);
    const auto euc = iconv_lines("UTF-8", "EUC-JP", supplement_chars);

    mismatches found;
    for (std::size_t i = 0; i < kanji_entries.size(); ++i) {
        const utf8_jis_entry& entry = *kanji_entries[i];
        const std::string& got = cp932[i];
        const auto fold = fold_bytes.find(entry.code_point);
        std::string want = to_hex(sjis_bytes(entry.jis_code));
        if (fold != fold_bytes.end()) {
            EXPECT_EQ(entry.jis_code, fold_of[entry.code_point]) << hex_code(entry.code_point);
            want = fold->second;
        } else if (to_hex(got) != want) {
            const auto twin = code_of_pair.find(got);
            const std::uint32_t row = entry.jis_code >> 8;
            if (twin != code_of_pair.end() && is_ibm_row(twin->second) && row >= 0x79 &&
                row <= 0x7C && utf8_of_code[twin->second] == utf8_of(entry.code_point))
                continue;
        }
        if (to_hex(got) != want)
            found.add(inverse_text(entry.code_point, entry.jis_code, entry.set) + ": iconv " +
                      to_hex(got) + ", table " + want);
    }
    for (std::size_t i = 0; i < supplement_entries.size(); ++i) {
        const utf8_jis_entry& entry = *supplement_entries[i];
        const std::string want = to_hex(euc_supplement_bytes(entry.jis_code));
        if (to_hex(euc[i]) != want)
            found.add(inverse_text(entry.code_point, entry.jis_code, entry.set) + ": iconv " +
                      to_hex(euc[i]) + ", table " + want);
    }
    EXPECT_EQ(found.count, 0) << found.shown;
}

struct spot_row {
    const char* name;
    std::uint32_t set;
    std::uint32_t code;
    const char* utf8;
};

const spot_row spot_rows[] = {
    // code page 932 where JIS X 0208 mappings differ
    {"wave dash", set_kanji, 0x2141, "EF BD 9E"},           // ～ U+FF5E
    {"double vertical line", set_kanji, 0x2142, "E2 88 A5"},  // ∥ U+2225
    {"minus", set_kanji, 0x215D, "EF BC 8D"},               // － U+FF0D
    {"cent", set_kanji, 0x2171, "EF BF A0"},                // ￠ U+FFE0
    {"pound", set_kanji, 0x2172, "EF BF A1"},               // ￡ U+FFE1
    {"not", set_kanji, 0x224C, "EF BF A2"},                 // ￢ U+FFE2
    {"horizontal bar", set_kanji, 0x213D, "E2 80 95"},      // ― U+2015
    {"backslash", set_kanji, 0x2140, "EF BC BC"},           // ＼ U+FF3C
    // the rows beyond JIS X 0208
    {"first kanji", set_kanji, 0x3021, "E4 BA 9C"},         // 亜
    {"NEC row 13", set_kanji, 0x2D21, "E2 91 A0"},          // ①
    {"NEC-selected", set_kanji, 0x7921, "E7 BA 8A"},        // 纊
    {"IBM extension", set_kanji, 0x9321, "E2 85 B0"},       // ⅰ
    {"first user-defined", set_kanji, 0x7F21, "EE 80 80"},  // U+E000
    {"last user-defined", set_kanji, 0x927E, "EE 9D 97"},   // U+E757
    // codes with no character
    {"unassigned cell", set_kanji, 0x222F, "EF BF BD"},
    {"empty row", set_kanji, 0x2921, "EF BF BD"},
    {"last code", set_kanji, 0x987E, "EF BF BD"},
    // JIS X 0212
    {"tilde", set_supplement, 0x2237, "EF BD 9E"},          // ～ U+FF5E
    {"broken bar", set_supplement, 0x2243, "C2 A6"},        // ¦
    {"first kanji", set_supplement, 0x3021, "E4 B8 82"},    // 丂
    {"empty first row", set_supplement, 0x2121, "EF BF BD"},
};

TEST(utf8_tables, spot_checks)
{
    for (const spot_row& row : spot_rows) {
        SCOPED_TRACE(row.name);
        const std::uint32_t* table =
            row.set == set_kanji ? kanji_utf8.data() : supplement_utf8.data();
        EXPECT_EQ(hex_code(table[utf8_table_index(row.code)], 8),
                  hex_code(entry_of(from_hex(row.utf8)), 8));
    }
}

struct find_row {
    const char* name;
    std::uint32_t code_point;
    std::uint32_t set;   // 0: not found
    std::uint32_t code;
};

const find_row find_rows[] = {
    {"tilde as set_kanji", 0xFF5E, set_kanji, 0x2141},          // ～, not JIS X 0212 0x2237
    {"wave dash folded", 0x301C, set_kanji, 0x2141},            // 〜
    {"yen folded", 0x00A5, set_kanji, 0x216F},                  // ¥ -> ￥
    {"row 2 before NEC row 13", 0x2252, set_kanji, 0x2262},     // ≒
    {"row 2 before NEC-selected", 0xFFE2, set_kanji, 0x224C},   // ￢
    {"NEC row 13 before JIS X 0212", 0x2116, set_kanji, 0x2D62},  // №
    {"NEC-selected before IBM", 0x7E8A, set_kanji, 0x7921},     // 纊
    {"small roman one", 0x2170, set_kanji, 0x7C71},             // ⅰ
    {"user-defined", 0xE000, set_kanji, 0x7F21},
    {"JIS X 0212 only", 0x00A6, set_supplement, 0x2243},        // ¦
    {"JIS X 0212 kanji", 0x4E02, set_supplement, 0x3021},       // 丂
    {"ASCII", 0x0041, 0, 0},
    {"replacement character", 0xFFFD, 0, 0},
    {"past the last", 0xFFFF, 0, 0},
};

TEST(utf8_tables, find_jis)
{
    for (const find_row& row : find_rows) {
        SCOPED_TRACE(row.name);
        const utf8_jis_entry* entry = find_jis(row.code_point);
        const std::string got =
            entry ? inverse_text(entry->code_point, entry->jis_code, entry->set) : "none";
        const std::string want = row.set ? inverse_text(row.code_point, row.code, row.set) : "none";
        EXPECT_EQ(got, want);
    }
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

// The reader's two-level lookup holds the same code as the sorted table for every code
// point, and nothing for those the table lacks.
TEST(utf8_tables, lookup_is_utf8_to_jis)
{
    mismatches found;
    for (std::uint32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        const utf8_jis_entry* entry = find_jis(code_point);
        const code_char want = entry == nullptr ? code_char{set_ascii, 0} : code_char{entry->set, entry->jis_code};
        const code_char got = jis_of_code_point(code_point);
        if (got.set != want.set || got.code != want.code)
            found.add("U+" + hex_code(code_point) + ": lookup " + hex_code(got.code) + " in set " +
                      std::to_string(got.set) + ", table " + hex_code(want.code) + " in set " + std::to_string(want.set));
    }
    EXPECT_EQ(found.count, 0) << found.shown;
}

}  // namespace
}  // namespace tavrik
