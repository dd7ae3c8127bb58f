// The operations on bytes in plain words, which the scalar level's runs are written in,
// against each byte taken alone: every row is taken again with its bytes turned to each
// lane, of one word and of two, so that a carry or a borrow into the next lane shows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fast/vector/word64.h"
#include "test_support.h"

namespace tavrik {
namespace {

using test::from_hex;
using test::to_hex;

// The ranges the kernels compare bytes with, and those at the edges of the two halves.
struct byte_range {
    std::uint8_t lo;
    std::uint8_t hi;
};
constexpr byte_range ranges[] = {
    {0x20, 0x7E}, {0x21, 0x7E}, {0x40, 0xFC}, {0x81, 0x9F}, {0x9F, 0xFC}, {0xA1, 0xFE}, {0xE0, 0xEF}, {0xC2, 0xFF},
    {0x0A, 0x0A}, {0x7F, 0x7F}, {0x80, 0x80}, {0x00, 0x7F}, {0x80, 0xFF}, {0x00, 0xFF}, {0x7F, 0x80}, {0x00, 0x00},
};

// One operation's result on the block, as bytes, with what each byte alone gives.
struct outcome {
    std::string name;
    std::string got;
    std::string expected;
};

template <typename W>
std::string bytes_of_reg(const typename W::reg& r)
{
    std::string s(W::bytes, '\0');
    W::store(reinterpret_cast<std::uint8_t*>(s.data()), r);
    return s;
}

// The mask as one byte per bit, 0xFF where it is set, so that it shows as the bytes do.
template <typename W>
std::string bytes_of_mask(typename W::mask m)
{
    std::string s(W::bytes, '\0');
    for (unsigned i = 0; i < W::bytes; ++i)
        s[i] = static_cast<char>((m >> i & 1) != 0 ? 0xFF : 0);
    return s;
}

// Each operation of W on the blocks a and b, and the byte by byte results they must give.
template <typename W>
std::vector<outcome> outcomes(const std::string& a, const std::string& b)
{
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a.data());
    const auto* pb = reinterpret_cast<const std::uint8_t*>(b.data());
    const typename W::reg va = W::load(pa);
    const typename W::reg vb = W::load(pb);
    const auto each = [&](auto f) {
        std::string s(W::bytes, '\0');
        for (unsigned i = 0; i < W::bytes; ++i)
            s[i] = static_cast<char>(f(pa[i], pb[i], i));
        return s;
    };
    const auto flag = [](bool holds) { return holds ? 0xFF : 0; };
    const typename W::reg high_b = W::eight_bit(vb);
    std::vector<outcome> out = {
        {"add", bytes_of_reg<W>(W::add(va, vb)), each([](int x, int y, unsigned) { return x + y; })},
        {"sub", bytes_of_reg<W>(W::sub(va, vb)), each([](int x, int y, unsigned) { return x - y; })},
        {"add eight_bit(b)", bytes_of_reg<W>(W::add(va, W::eight_bit(vb))),
         each([](int x, int y, unsigned) { return y >= 0x80 ? x - 1 : x; })},
        {"sub eight_bit(b)", bytes_of_reg<W>(W::sub(va, W::eight_bit(vb))),
         each([](int x, int y, unsigned) { return y >= 0x80 ? x + 1 : x; })},
        {"half_down", bytes_of_reg<W>(W::half_down(va)), each([](int x, int, unsigned) { return x >> 1; })},
        {"equal", bytes_of_reg<W>(W::equal(va, vb)), each([&](int x, int y, unsigned) { return flag(x == y); })},
        {"equal 0x0A", bytes_of_reg<W>(W::equal(va, 0x0A)), each([&](int x, int, unsigned) { return flag(x == 0x0A); })},
        {"eight_bit", bytes_of_reg<W>(W::eight_bit(va)), each([&](int x, int, unsigned) { return flag(x >= 0x80); })},
        {"seven_bit", bytes_of_reg<W>(W::seven_bit(va)), each([&](int x, int, unsigned) { return flag(x < 0x80); })},
        {"at_least 0xC2", bytes_of_reg<W>(W::at_least(va, 0xC2)), each([&](int x, int, unsigned) { return flag(x >= 0xC2); })},
        {"and_not(a, eight_bit(b))", bytes_of_reg<W>(W::and_not(va, W::eight_bit(vb))),
         each([&](int x, int y, unsigned) { return flag(x < 0x80 && y >= 0x80); })},
        {"bits of equal", bytes_of_mask<W>(W::bits(W::equal(va, vb))), each([&](int x, int y, unsigned) { return flag(x == y); })},
        {"bits of a", bytes_of_mask<W>(W::bits(va)), each([&](int x, int, unsigned) { return flag(x >= 0x80); })},
        {"bytes_of bits of a", bytes_of_reg<W>(W::bytes_of(W::bits(va))), each([&](int x, int, unsigned) { return flag(x >= 0x80); })},
        {"select by eight_bit(b)", bytes_of_reg<W>(W::select(high_b, va, vb)),
         each([](int x, int y, unsigned) { return y >= 0x80 ? x : y; })},
        {"one_back 0x5A", bytes_of_reg<W>(W::one_back(va, 0x5A)),
         each([&](int, int, unsigned i) { return i == 0 ? 0x5A : pa[i - 1]; })},
        {"first_at_second", bytes_of_reg<W>(W::first_at_second(va)),
         each([&](int, int, unsigned i) { return i % 2 == 0 ? 0 : pa[i - 1]; })},
        {"average", bytes_of_reg<W>(W::average(va, vb)), each([](int x, int y, unsigned) { return (x + y + 1) >> 1; })},
    };
    for (const byte_range r : ranges) {
        const std::string name = "within " + to_hex(std::string{static_cast<char>(r.lo), static_cast<char>(r.hi)});
        out.push_back({name, bytes_of_reg<W>(W::within(va, r.lo, r.hi)),
                       each([&](int x, int, unsigned) { return flag(x >= r.lo && x <= r.hi); })});
        out.push_back({"bits of " + name, bytes_of_mask<W>(W::bits(W::within(va, r.lo, r.hi))),
                       each([&](int x, int, unsigned) { return flag(x >= r.lo && x <= r.hi); })});
        out.push_back({"bits of outside " + name, bytes_of_mask<W>(W::bits(W::outside(va, r.lo, r.hi))),
                       each([&](int x, int, unsigned) { return flag(x < r.lo || x > r.hi); })});
    }
    return out;
}

// Each row's blocks turned by `turn` bytes, the first `bytes` of them.
std::string turned(const std::string& block, unsigned turn, unsigned bytes)
{
    return (block.substr(turn) + block.substr(0, turn)).substr(0, bytes);
}

template <typename W>
void expect_each_byte_alone(const std::string& a, const std::string& b)
{
    for (unsigned turn = 0; turn < a.size(); ++turn) {
        const std::string ta = turned(a, turn, W::bytes);
        const std::string tb = turned(b, turn, W::bytes);
        for (const outcome& o : outcomes<W>(ta, tb))
            EXPECT_EQ(to_hex(o.got), to_hex(o.expected)) << W::bytes << " bytes, " << o.name << " of a " << to_hex(ta)
                                                         << " and b " << to_hex(tb);
    }
}

TEST(word_ops, each_byte_as_alone_at_every_lane)
{
    // a, b: 16 bytes each, around the bounds of the ranges and where sums carry or borrow.
    struct row {
        const char* a;
        const char* b;
    };
    const row rows[] = {
        {"00 01 7F 80 81 FE FF 7F 80 00 FF 01 40 C0 3F BF", "FF 01 01 80 7F 02 FF 81 7F 01 01 FF C0 40 C1 41"},
        {"1F 20 7E 7F 3F 40 FC FD 80 81 9F A0 9E 9F A0 A1", "1F 21 7E 80 3F 40 FD FC 81 81 A0 A0 9E 9F 00 FF"},
        {"FE FF DF E0 EF F0 C1 C2 09 0A 0B 0D 1B 24 28 42", "FE 00 DF E1 EF 0F C1 C2 0A 0A 0A 0D 1B 24 28 42"},
        {"FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "01 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"80 7F 80 7F 80 7F 80 7F 80 7F 80 7F 80 7F 80 7F", "80 80 7F 7F 80 80 7F 7F 80 80 7F 7F 80 80 7F 7F"},
        {"FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"82 A0 93 FA 0A 8C EA A4 A2 B4 C1 41 0D 0A FC 9F", "A4 A2 88 9F E3 81 82 0A 20 7E 21 7E 40 FC 9F FC"},
    };
    for (const row& r : rows) {
        const std::string a = from_hex(r.a);
        const std::string b = from_hex(r.b);
        ASSERT_EQ(a.size(), 16u);
        ASSERT_EQ(b.size(), 16u);
        expect_each_byte_alone<words<1>>(a, b);
        expect_each_byte_alone<words<2>>(a, b);
    }
}

}  // namespace
}  // namespace tavrik
