// The staging buffer: which bytes each put stages, and when they reach the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"
#include "reference/kanji_buffer.h"

namespace tavrik {
namespace {

using test::to_hex;

// One step of a table row. Only kind says which other member counts: value for byte and code, text
// for string. A string step still has to give a value, as in {put::string, 0, ""}, because text
// comes after it in the initializer.
struct put {
    enum { byte, code, string } kind;
    std::uint32_t value = 0;
    const char* text = "";
};

void apply(kanji_buffer& out, const put& p)
{
    // A byte step is cut to its low 8 bits here, while a code step passes all 32 bits, so the rows
    // with bits above 15 really test put_code.
    switch (p.kind) {
    case put::byte: out.put_byte(static_cast<std::uint8_t>(p.value)); break;
    case put::code: out.put_code(p.value); break;
    case put::string: out.put_string(p.text); break;
    }
}

struct buffer_case {
    const char* name;
    std::vector<put> puts;
    const char* expected;
};

// A code gives two bytes when bits 8..15 are not all zero, otherwise one: 0x00012345 gives 23 45,
// but 0x00010041 gives just 41.
const buffer_case buffer_cases[] = {
    {"one-byte code", {{put::code, 0x41}}, "41"},
    {"two-byte code", {{put::code, 0x3021}}, "30 21"},
    {"low byte zero is kept", {{put::code, 0x0100}}, "01 00"},
    {"8-bit high byte", {{put::code, 0x8E41}}, "8E 41"},
    {"bits 16..31 ignored, high byte zero", {{put::code, 0x00010041}}, "41"},
    {"bits 16..31 ignored", {{put::code, 0x00012345}}, "23 45"},
    {"code 0 is a 0x00 byte", {{put::code, 0}}, "00"},
    {"empty string", {{put::string, 0, ""}}, ""},
    {"string", {{put::string, 0, "\x1B$B"}}, "1B 24 42"},  // ESC $ B
    {"byte then code", {{put::byte, 0x8F}, {put::code, 0xB0A1}}, "8F B0 A1"},
    {"a 0x00 byte is held like any other", {{put::byte, 0x00}, {put::byte, 0x41}}, "00 41"},
    {"nothing put", {}, ""},
};

TEST(kanji_buffer, staged_bytes)
{
    for (const auto& row : buffer_cases) {
        SCOPED_TRACE(row.name);
        std::string target;
        kanji_buffer out(target);
        for (const put& p : row.puts)
            apply(out, p);
        // Each row stages fewer than 16 bytes, so without this flush the target would still be
        // empty when compared; the destructor runs only after the checks.
        out.flush();
        EXPECT_EQ(to_hex(target), row.expected);
        out.flush();  // a flush with nothing staged appends nothing
        EXPECT_EQ(to_hex(target), row.expected);
    }
}

// The bytes 0x00, 0x01, ... as the buffer should have handed them on so far.
std::string counting_bytes(std::size_t n)
{
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

TEST(kanji_buffer, target_grows_by_sixteen)
{
    std::string target;
    kanji_buffer out(target);
    for (std::size_t call = 1; call <= 20; ++call) {
        SCOPED_TRACE("put_byte call " + std::to_string(call));
        out.put_byte(static_cast<std::uint8_t>(call - 1));
        // Calls 1 to 15 leave the target empty, the 16th hands over all sixteen bytes, and calls
        // 17 to 20 stay staged until the flush.
        EXPECT_EQ(target.size(), call < 16 ? 0u : 16u);
    }
    EXPECT_EQ(to_hex(target), to_hex(counting_bytes(16)));
    out.flush();
    EXPECT_EQ(to_hex(target), to_hex(counting_bytes(20)));
}

TEST(kanji_buffer, code_split_by_a_full_buffer)
{
    std::string target;
    kanji_buffer out(target);
    // Fifteen bytes leave room for one more, so the two-byte code below must straddle the edge.
    for (int i = 0; i < 15; ++i)
        out.put_byte(0x41);
    EXPECT_EQ(target.size(), 0u);
    out.put_code(0x3021);
    // The high byte was the 16th and went out at once; the low byte waits.
    EXPECT_EQ(to_hex(target), to_hex(std::string(15, 'A') + "0"));
    out.flush();
    EXPECT_EQ(to_hex(target), to_hex(std::string(15, 'A') + "0!"));
}

TEST(kanji_buffer, strings_across_the_edge)
{
    std::string target;
    kanji_buffer out(target);
    out.put_string("0123456789");
    EXPECT_EQ(target.size(), 0u);
    // 10 + 10 bytes: sixteen go out and "ghij" stays staged. The next 16 letters make twenty
    // again, leaving "wxyz" for the flush.
    out.put_string("abcdefghij");
    EXPECT_EQ(target, "0123456789abcdef");
    out.put_string("klmnopqrstuvwxyz");
    EXPECT_EQ(target, "0123456789abcdefghijklmnopqrstuv");
    out.flush();
    EXPECT_EQ(target, "0123456789abcdefghijklmnopqrstuvwxyz");
}

TEST(kanji_buffer, destructor_flushes)
{
    // The target starts non-empty to show that the buffer appends to what is there.
    std::string target = "x";
    {
        // The inner scope ends the buffer's life before the last check. The target is declared
        // outside it because the destructor still writes to it.
        kanji_buffer out(target);
        out.put_code(0x3021);
        out.put_byte(0x0A);
        EXPECT_EQ(target, "x");
    }
    EXPECT_EQ(to_hex(target), "78 30 21 0A");
}

}  // namespace
}  // namespace tavrik
