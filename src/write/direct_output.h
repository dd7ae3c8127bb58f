// The writers' put operations, straight into memory reserved beforehand.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavrik {

// Every writer step writes through put_byte, put_code, put_string and put_bytes, so that the same
// steps serve this and the reference's staging buffer.
struct direct_output {
    std::uint8_t* at;

    void put_byte(std::uint8_t b) { *at++ = b; }

    // Writes bits 8..15 when they are not all zero, then bits 0..7; bits 16..31 are ignored.
    void put_code(std::uint32_t c)
    {
        const std::uint8_t high = static_cast<std::uint8_t>(c >> 8);
        if (high != 0)
            *at++ = high;
        *at++ = static_cast<std::uint8_t>(c);
    }

    void put_bytes(const std::uint8_t* p, std::size_t n)
    {
        if (n != 0)
            std::memcpy(at, p, n);
        at += n;
    }

    void put_string(const char* s)
    {
        for (; *s != '\0'; ++s)
            *at++ = static_cast<std::uint8_t>(*s);
    }
};

}  // namespace tavrik
