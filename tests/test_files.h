// Files that the tests of the executable look at after a run: their bytes, and the names
// a directory holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrik::test {

// The file's bytes; a failure of the test when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The file's bytes in hex, for comparing with what it should hold; only the start of one
// that has grown far past that, so that a failure message stays short.
std::string file_hex(const std::filesystem::path& path);

// The names in a directory, sorted: what a run leaves behind.
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace tavrik::test
