// Hex helpers shared by the test tables.
#include "test_support.h"

#include <stdexcept>

namespace tavrik::test {

namespace {

// Converts between hex text and raw bytes. from_hex sends each character but the space through
// nibble, which takes either case and throws on anything else; to_hex writes upper case.
int nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw std::invalid_argument("bad hex digit");
}

}  // namespace

std::string from_hex(std::string_view hex)
{
    std::string bytes;
    int high = -1;
    for (const char c : hex) {
        if (c == ' ')
            continue;
        if (high < 0) {
            high = nibble(c);
        } else {
            // For "1B", high is 1 and the second digit 11, giving 1 << 4 | 11 = 27.
            bytes += static_cast<char>(high << 4 | nibble(c));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

std::string to_hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        // Where char is signed, 0x8F is negative and would give a negative index below.
        const auto b = static_cast<unsigned char>(c);
        if (!hex.empty())
            hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

}  // namespace tavrik::test
