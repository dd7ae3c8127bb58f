// A conditional move that must stay one: the compiler would make a branch of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrik {

// value becomes to where m has a bit, without a branch, which mispredicts where whether m
// has a bit is a coin toss. For a position or a shift, 64 bits each.
template <typename Word>
inline void move_if_any(Word& value, Word to, std::uint32_t m)
{
    static_assert(sizeof(Word) == 8);
#if defined(__x86_64__) || defined(_M_X64)
    asm("test %k2, %k2\n\tcmovnz %1, %0" : "+r"(value) : "r"(to), "r"(m) : "cc");
#else
    value = m != 0 ? to : value;
#endif
}

}  // namespace tavrik
