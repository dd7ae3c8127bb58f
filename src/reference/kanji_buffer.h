// Output staging of the reference loop: bytes gather 16 at a time before they are appended
// to the line's result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrik {

class kanji_buffer {
public:
    explicit kanji_buffer(std::string& result) : target(result) {}
    kanji_buffer(const kanji_buffer&) = delete;
    kanji_buffer& operator=(const kanji_buffer&) = delete;
    ~kanji_buffer() { flush(); }

    void put_byte(std::uint8_t b) { stage(b); }

    // Writes bits 8..15 when they are not all zero, then bits 0..7; bits 16..31 are ignored.
    void put_code(std::uint32_t c)
    {
        const std::uint8_t high = static_cast<std::uint8_t>(c >> 8);
        if (high != 0)
            staging[count++] = high;
        flush_if_full();
        stage(static_cast<std::uint8_t>(c));
    }

    // Stages the bytes of s up to its terminating 0x00.
    void put_string(const char* s)
    {
        for (; *s != '\0'; ++s)
            stage(static_cast<std::uint8_t>(*s));
    }

    void put_bytes(const std::uint8_t* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            stage(p[i]);
    }

    void flush();

    void flush_if_full()
    {
        if (count >= sizeof staging)
            flush();
    }

private:
    void stage(std::uint8_t b)
    {
        staging[count++] = b;
        flush_if_full();
    }

    std::string& target;
    std::uint8_t staging[16] = {};
    std::uint32_t count = 0;
};

}  // namespace tavrik
