// The AVX2 operations that are no byte-wise step, against plain loops over the same bytes
// and table: each row a block (with, for the pairs, which bytes are singles and which start
// pairs), and, where the processor has AVX2, what the operation writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

#if !defined(TAVRIK_NO_VECTORS) && (defined(__x86_64__) || defined(_M_X64))
#include "fast/vector/avx2_region.h"
#include "fast/vector/processor.h"
#include "fast/vector/vec256.h"

namespace tavrik {
namespace {

// The operation in a function of its own compiled for AVX2, which the test calls only where
// the processor has it.
TAVRIK_AVX2_REGION_BEGIN
[[gnu::noinline]] std::uint8_t* put_singles_and_pairs(const std::uint8_t* src, std::uint32_t singles,
                                                      std::uint32_t firsts, const std::uint32_t* table,
                                                      std::uint32_t bits, std::uint8_t* out, bool& has_all)
{
    return avx2::vec256::put_singles_and_pairs(src, singles, firsts, table, bits, out, has_all);
}
[[gnu::noinline]] unsigned put_three_byte_pairs(const std::uint8_t* p, const std::uint32_t* table, std::uint32_t bits,
                                                std::uint32_t wanted, std::uint8_t* out, unsigned& count)
{
    return avx2::vec256::put_three_byte_pairs(p, table, bits, wanted, out, count);
}
[[gnu::noinline]] unsigned three_byte_code_points(const std::uint8_t* p, std::uint16_t* code_points)
{
    return avx2::vec256::three_byte_code_points(p, code_points);
}
[[gnu::noinline]] std::uint8_t* put_kept(const std::uint8_t* src, std::uint32_t keep, std::uint8_t* out)
{
    return avx2::vec256::put_kept(avx2::vec256::load(src), keep, out);
}
[[gnu::noinline]] std::uint64_t pack_bits(std::uint64_t m, std::uint64_t places)
{
    return avx2::vec256::pack_bits(m, places);
}
[[gnu::noinline]] std::uint64_t spread_bits(std::uint64_t m, std::uint64_t places)
{
    return avx2::vec256::spread_bits(m, places);
}
[[gnu::noinline]] std::uint32_t outside_bits(const std::uint8_t* p, std::uint8_t lo, std::uint8_t hi)
{
    return avx2::vec256::bits(avx2::vec256::outside(avx2::vec256::load(p), lo, hi));
}
TAVRIK_AVX2_REGION_END

using test::from_hex;
using test::to_hex;

constexpr std::uint32_t three_bytes = 3u << 24;

// Entries with three bytes that tell their index apart, and some without the count of
// three, as the pairs that write fewer bytes have.
std::unique_ptr<std::uint32_t[]> pattern_table()
{
    auto table = std::make_unique<std::uint32_t[]>(0x10000);
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        const std::uint32_t bytes = (i & 0xFF) | (i >> 8) << 8 | ((i * 7) & 0xFF) << 16;
        table[i] = bytes | (i >> 8 == 0x7E ? 2u << 24 : three_bytes) | 2u << 26;
    }
    return table;
}

// What the operation must write: each single as it is, each pair its entry's low three
// bytes; and whether every pair's entry had the count of three.
std::string plain_singles_and_pairs(const std::string& block, std::uint32_t singles, std::uint32_t firsts,
                                    const std::uint32_t* table, bool& has_all)
{
    std::string out;
    for (unsigned i = 0; i < 32; ++i) {
        if ((firsts >> i & 1) != 0) {
            const auto index = static_cast<std::uint32_t>(static_cast<std::uint8_t>(block[i]) |
                                                          static_cast<std::uint8_t>(block[i + 1]) << 8);
            const std::uint32_t entry = table[index];
            has_all &= (entry & three_bytes) == three_bytes;
            for (unsigned b = 0; b < 3; ++b)
                out += static_cast<char>(entry >> (8 * b));
        } else if ((singles >> i & 1) != 0) {
            out += block[i];
        }
    }
    return out;
}

struct block_row {
    const char* block;  // 33 bytes: the block and the one after it
    std::uint32_t singles;
    std::uint32_t firsts;
};

// Pairs at even and odd bytes, next to each other and apart, one across the block's end,
// bytes left out (the second of a pair from the block before, a dropped 0x0D, bytes past a
// stop), a pair whose entry has fewer bytes (81 7E).
const block_row rows[] = {
    {"41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 61 62 63 64 65 66 67",
     0xFFFFFFFFu, 0},
    {"88 9F 88 A0 88 A1 88 A2 88 A3 88 A4 88 A5 88 A6 88 A7 88 A8 88 A9 88 AA 88 AB 88 AC 88 AD 88 AE 41",
     0, 0x55555555u},
    {"41 88 9F 88 A0 88 A1 88 A2 88 A3 88 A4 88 A5 88 A6 88 A7 88 A8 88 A9 88 AA 88 AB 88 AC 88 AD 88 AE",
     0x00000001u, 0xAAAAAAAAu},
    {"41 0A 88 9F 42 43 82 A0 0D 0A 44 89 40 45 46 47 90 90 0A 48 93 FA 96 7B 49 4A 4B 8C 8E 0A 4C 4D 4E",
     0xFFFFFEFFu, 0x08510844u},
    {"9F 41 42 88 9F 43 81 7E 44 45 82 A0 82 A2 46 0A 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 88 9F",
     0xFFFFFFFEu, 0x80001448u},
    {"30 31 32 33 88 9F 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E",
     0x0000000Fu, 0x00000010u},
};

TEST(vec256_ops, put_singles_and_pairs_matches_plain_loop)
{
    if (!processor_has_avx2())
        GTEST_SKIP() << "no AVX2";
    const auto table = pattern_table();
    std::vector<block_row> all(std::begin(rows), std::end(rows));
    // And random blocks: pairs where bytes start them, the rest singles or left out.
    std::mt19937 random(2029);
    std::vector<std::string> random_blocks;
    for (int round = 0; round < 2000; ++round) {
        std::string block;
        std::uint32_t singles = 0;
        std::uint32_t firsts = 0;
        for (unsigned i = 0; i < 33; ++i)
            block += static_cast<char>(random() % 256);
        for (unsigned i = 0; i < 32;) {
            const unsigned kind = random() % 4;
            if (kind < 2) {
                firsts |= std::uint32_t{1} << i;
                i += 2;
            } else {
                singles |= (kind == 2 ? std::uint32_t{1} : 0) << i;
                ++i;
            }
        }
        random_blocks.push_back(to_hex(block));
        all.push_back({nullptr, singles, firsts});
    }
    std::size_t next_random = 0;
    for (const block_row& row : all) {
        const std::string block = row.block != nullptr ? from_hex(row.block) : from_hex(random_blocks[next_random++]);
        ASSERT_EQ(block.size(), 33u);
        const std::uint32_t firsts = row.firsts;
        const std::uint32_t singles = row.singles & ~(firsts | firsts << 1);
        bool expected_all = true;
        const std::string expected = plain_singles_and_pairs(block, singles, firsts, table.get(), expected_all);
        std::uint8_t out[128] = {};
        bool has_all = true;
        const std::uint8_t* end = put_singles_and_pairs(reinterpret_cast<const std::uint8_t*>(block.data()), singles,
                                                        firsts, table.get(), three_bytes, out, has_all);
        const std::string got(reinterpret_cast<const char*>(out), static_cast<std::size_t>(end - out));
        EXPECT_EQ(to_hex(got), to_hex(expected)) << "block " << to_hex(block) << ", singles " << std::hex << singles
                                                 << ", firsts " << firsts;
        EXPECT_EQ(has_all, expected_all) << "block " << to_hex(block);
    }
}

// Entries by code point, as the code point tables lay them out: two bytes in set 1, but the
// marks and half-width katakana (no step: 0), some of one byte and some in set 2.
constexpr std::uint32_t pair_bits = 3u << 24 | 3u << 26 | 7u << 28;
constexpr std::uint32_t pair_in_set_1 = 2u << 24 | 3u << 26 | 1u << 28;

std::unique_ptr<std::uint32_t[]> code_point_pattern_table()
{
    auto table = std::make_unique<std::uint32_t[]>(0x10000);
    for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
        const std::uint32_t bytes = (cp & 0xFF) | ((cp >> 8) ^ 0x5A) << 8 | 0x3Fu << 16;
        const std::uint32_t length = cp % 97 == 0 ? 1 : 2;
        const std::uint32_t set = cp % 89 == 0 ? 2 : 1;
        table[cp] = (cp == 0x3099 || cp == 0x309A || (cp >= 0xFF61 && cp <= 0xFF9F)) ? 0 : bytes | length << 24 | 3u << 26 | set << 28;
    }
    return table;
}

// The characters of three bytes from the start, up to ten, by a plain decoding; the count of
// those from the first whose entries have the bits wanted, and the two bytes of each.
std::vector<std::uint32_t> plain_three_byte_code_points(const std::string& bytes)
{
    std::vector<std::uint32_t> code_points;
    for (std::size_t i = 0; code_points.size() < 10 && (static_cast<std::uint8_t>(bytes[i]) & 0xF0) == 0xE0; i += 3) {
        const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + k])); };
        code_points.push_back((b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F));
    }
    return code_points;
}

// Kanji (E6 97 A5), kana with a combining sound mark (E3 82 99), half-width katakana
// (EF BD B6), a code point whose entry has one byte (U+3080 = 97 * 128: E3 82 80), one in
// set 2 (U+5900 = 89 * 256: E5 A4 80), and runs ended by ASCII, LF, a lead of two or four
// bytes, a character across the two halves (bytes 12..17) of the block, the ends of the
// ranges of leads E0..EF.
const char* const three_byte_rows[] = {
    "E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 41",
    "E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC 41 E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5",
    "E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5 0A E6 9C AC E8 AA 9E E6 97 A5 E6 9C AC E8 AA 9E E6 97 A5",
    "E3 81 8B E3 82 99 E3 81 AF E3 82 9A E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 41",
    "E6 97 A5 EF BD B6 EF BE 9E E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 41",
    "E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E3 82 80 41",
    "E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E5 A4 80 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 41",
    "E6 97 A5 E6 97 A5 C3 A9 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 41 41",
    "E6 97 A5 F0 9F 98 80 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 41 41 41",
    "41 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5 E6 97 A5",
    "E0 A0 80 ED 9F BF EF BF BD E1 80 80 EC BF BF EE 80 80 EF BF BF E0 BF BF ED 80 80 EF 80 80 0A",
};

TEST(vec256_ops, three_byte_steps_match_plain_decoding)
{
    if (!processor_has_avx2())
        GTEST_SKIP() << "no AVX2";
    const auto table = code_point_pattern_table();
    std::vector<std::string> blocks;
    for (const char* const row : three_byte_rows)
        blocks.push_back(from_hex(row));
    // And random blocks of characters of three bytes with a byte of another kind among them.
    std::mt19937 random(3099);
    for (int round = 0; round < 2000; ++round) {
        std::string block;
        while (block.size() < 31) {
            if (random() % 12 == 0) {
                const char others[] = {'A', '\n', '\xC3', '\xF0', '\x80'};
                block += others[random() % std::size(others)];
            } else {
                block += static_cast<char>(0xE0 | random() % 16);
                block += static_cast<char>(0x80 | random() % 64);
                block += static_cast<char>(0x80 | random() % 64);
            }
        }
        blocks.push_back(block.substr(0, 31));
    }
    for (const std::string& block : blocks) {
        ASSERT_GE(block.size(), 31u);
        const auto* p = reinterpret_cast<const std::uint8_t*>(block.data());
        const std::vector<std::uint32_t> code_points = plain_three_byte_code_points(block);
        std::string expected;
        unsigned expected_passed = 0;
        while (expected_passed < code_points.size() && (table[code_points[expected_passed]] & pair_bits) == pair_in_set_1) {
            const std::uint32_t entry = table[code_points[expected_passed++]];
            expected += static_cast<char>(entry & 0xFF);
            expected += static_cast<char>(entry >> 8 & 0xFF);
        }
        std::uint16_t decoded[13] = {};
        const unsigned decoded_count = three_byte_code_points(p, decoded);
        EXPECT_EQ(decoded_count, code_points.size()) << to_hex(block);
        for (std::size_t i = 0; i < std::min<std::size_t>(decoded_count, code_points.size()); ++i)
            EXPECT_EQ(decoded[i], code_points[i]) << "character " << i << " of " << to_hex(block);
        std::uint8_t out[32] = {};
        unsigned count = 99;
        const unsigned passed = put_three_byte_pairs(p, table.get(), pair_bits, pair_in_set_1, out, count);
        EXPECT_EQ(count, code_points.size()) << to_hex(block);
        EXPECT_EQ(passed, expected_passed) << to_hex(block);
        const std::string got(reinterpret_cast<const char*>(out), 2 * std::min(passed, 10u));
        EXPECT_EQ(to_hex(got), to_hex(expected)) << "block " << to_hex(block);
    }
}

// The bytes of a block at the bits of keep, one after the other: none, all, every second,
// the first and last, the escapes of JIS left out (three bytes from 1B at 0, 9 and 29), and
// random masks. The bytes after them, which the operation may write, are not compared.
TEST(vec256_ops, put_kept_matches_plain_loop)
{
    if (!processor_has_avx2())
        GTEST_SKIP() << "no AVX2";
    std::string block;
    for (unsigned i = 0; i < 32; ++i)
        block += static_cast<char>(0x21 + 7 * i);
    std::vector<std::uint32_t> masks = {0, ~0u, 0x55555555u, 0xAAAAAAAAu, 0x80000001u, ~(7u | 7u << 9 | 7u << 29),
                                        0x000000FFu, 0xFF000000u, 0x00FFFF00u};
    std::mt19937 random(2031);
    for (int round = 0; round < 2000; ++round)
        masks.push_back(static_cast<std::uint32_t>(random()));
    for (const std::uint32_t keep : masks) {
        std::string expected;
        for (unsigned i = 0; i < 32; ++i)
            if ((keep >> i & 1) != 0)
                expected += block[i];
        std::uint8_t out[64] = {};
        const std::uint8_t* end = put_kept(reinterpret_cast<const std::uint8_t*>(block.data()), keep, out);
        const std::string got(reinterpret_cast<const char*>(out), static_cast<std::size_t>(end - out));
        EXPECT_EQ(to_hex(got), to_hex(expected)) << "keep " << std::hex << keep;
    }
}

// Bits gathered from the places of a mask to the bottom, and spread back: rows of a mask, the
// places, what each gives.
TEST(vec256_ops, pack_and_spread_bits_match_their_rows)
{
    if (!processor_has_avx2())
        GTEST_SKIP() << "no AVX2";
    struct row {
        std::uint64_t m, places, packed, spread;
    };
    const row bit_rows[] = {
        {0, 0, 0, 0},
        {~0ull, 0, 0, 0},
        {~0ull, 0x8000000000000001ull, 3, 0x8000000000000001ull},
        {0x0000000100000004ull, 0x8000000100000204ull, 0x5, 0x0000000100000000ull},
        {0x2ull, 0x0000001000000401ull, 0x0, 0x0000000000000400ull},
        {0xF0F0ull, 0xFF00ull, 0xF0, 0xF000ull},
    };
    for (const row& r : bit_rows) {
        EXPECT_EQ(pack_bits(r.m, r.places), r.packed) << std::hex << r.m << " at " << r.places;
        EXPECT_EQ(spread_bits(r.m, r.places), r.spread) << std::hex << r.m << " at " << r.places;
    }
}

// The bytes outside a range, by the signed compare, against plain compares: every byte in
// each place of a block, for ranges at the ends of the byte values and of the signed halves.
TEST(vec256_ops, outside_matches_plain_compares)
{
    if (!processor_has_avx2())
        GTEST_SKIP() << "no AVX2";
    struct range {
        std::uint8_t lo, hi;
    };
    const range ranges[] = {{0x0A, 0x7E}, {0x20, 0x7E}, {0x00, 0xFF}, {0x00, 0x00}, {0xFF, 0xFF},
                            {0x7F, 0x80}, {0x80, 0xFF}, {0x00, 0x7F}, {0x81, 0x9F}, {0x41, 0x41}};
    for (const range r : ranges) {
        for (unsigned first = 0; first < 256; first += 32) {
            std::uint8_t block[32];
            std::uint32_t expected = 0;
            for (unsigned i = 0; i < 32; ++i) {
                block[i] = static_cast<std::uint8_t>(first + (i * 7) % 32);
                expected |= static_cast<std::uint32_t>(block[i] < r.lo || block[i] > r.hi) << i;
            }
            EXPECT_EQ(outside_bits(block, r.lo, r.hi), expected)
                << std::hex << "bytes from " << first << ", range " << unsigned{r.lo} << ".." << unsigned{r.hi};
        }
    }
}

}  // namespace
}  // namespace tavrik
#endif
