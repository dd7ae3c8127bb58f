// Hex helpers shared by the test tables.
#pragma once

#include <string>
#include <string_view>

namespace tavrik::test {

// "1B 24 42" -> the three bytes; spaces are ignored.
std::string from_hex(std::string_view hex);

// The bytes as upper-case hex, separated by spaces.
std::string to_hex(std::string_view bytes);

}  // namespace tavrik::test
