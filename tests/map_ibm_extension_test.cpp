// IBM extension codes moved onto their NEC twins; everything else left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "normalize/normalize.h"

namespace tavrik {
namespace {

struct map_case {
    const char* name;
    std::uint32_t code;
    std::uint32_t expected;
};

const map_case map_cases[] = {
    // passing unchanged
    {"user-defined area, last code (F9 FC)", 0x927E, 0x927E},
    {"just past the block (FC 4C)", 0x972D, 0x972D},
    {"row 98, first", 0x9821, 0x9821},
    {"row 98, last", 0x987E, 0x987E},
    {"NEC row 13 numeral", 0x2D35, 0x2D35},
    {"NEC row 13 because sign", 0x2D7A, 0x2D7A},
    {"NEC-selected first", 0x7921, 0x7921},
    {"NEC-selected last", 0x7C7E, 0x7C7E},
    {"first kanji", 0x3021, 0x3021},
    {"ASCII", 0x41, 0x41},
    // single characters
    {"small roman one", 0x9321, 0x7C71},
    {"small roman ten", 0x932A, 0x7C7A},
    {"capital roman one", 0x932B, 0x2D35},
    {"capital roman ten", 0x9334, 0x2D3E},
    {"not sign", 0x9335, 0x7C7B},
    {"quotation mark", 0x9338, 0x7C7E},
    {"stock company sign", 0x9339, 0x2D6A},
    {"numero sign", 0x933A, 0x2D62},
    {"telephone sign", 0x933B, 0x2D64},
    {"because sign", 0x933C, 0x2D7A},
    // kanji block, at each row edge
    {"block start", 0x933D, 0x7921},
    {"row 93 end", 0x937E, 0x7962},
    {"row 94 start", 0x9421, 0x7963},
    {"row 94 end", 0x947E, 0x7A62},
    {"row 95 start", 0x9521, 0x7A63},
    {"row 95 end", 0x957E, 0x7B62},
    {"row 96 start", 0x9621, 0x7B63},
    {"row 96 end", 0x967E, 0x7C62},
    {"row 97 start", 0x9721, 0x7C63},
    {"block end", 0x972C, 0x7C6E},
};

TEST(map_ibm_extension, edges)
{
    for (const auto& row : map_cases) {
        SCOPED_TRACE(row.name);
        code_char c{set_kanji, row.code};
        map_ibm_extension(c);
        EXPECT_EQ(c.set, set_kanji);
        EXPECT_EQ(c.code, row.expected);

        map_ibm_extension(c);  // a second run moves nothing further
        EXPECT_EQ(c.code, row.expected);
    }
}

// Every code of the 94-row space and the Shift JIS rows beyond: the moved ones land
// inside the 94 rows, the kanji block one to one, and nothing moves twice.
TEST(map_ibm_extension, whole_code_space)
{
    std::set<std::uint32_t> block_targets;
    for (std::uint32_t row = 0x21; row <= 0x98; ++row) {
        for (std::uint32_t cell = 0x21; cell <= 0x7E; ++cell) {
            const std::uint32_t code = row << 8 | cell;
            SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
            code_char c{set_kanji, code};
            map_ibm_extension(c);
            const bool moved = code >= 0x9321 && code <= 0x972C;
            if (!moved) {
                EXPECT_EQ(c.code, code);
                continue;
            }
            EXPECT_NE(c.code, code);
            EXPECT_LT(c.code >> 8, 0x7Fu);
            if (code >= 0x933D) {
                EXPECT_TRUE(block_targets.insert(c.code).second) << "shared target";
            }
            const std::uint32_t once = c.code;
            map_ibm_extension(c);
            EXPECT_EQ(c.code, once);
        }
    }
    EXPECT_EQ(block_targets.size(), 360u);
}

}  // namespace
}  // namespace tavrik
