// Reading back what a run of the executable left in the file system.
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "test_support.h"

namespace tavrik::test {

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A fatal ASSERT cannot stand in a function that returns a value, so a failed open is recorded
    // and the caller still gets an empty string.
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string file_hex(const std::filesystem::path& path)
{
    const std::string bytes = read_file(path);
    constexpr std::size_t shown = 256;
    if (bytes.size() <= shown)
        return to_hex(bytes);
    // A 300-byte file gives "300 bytes: ", its first 256 bytes in hex and " ...", which cannot
    // equal plain hex.
    return std::to_string(bytes.size()) + " bytes: " + to_hex(bytes.substr(0, shown)) + " ...";
}

std::vector<std::string> names_in(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    // Not recursive: a subdirectory adds just its own name.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tavrik::test
