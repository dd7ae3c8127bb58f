// A test of the executable with a directory of its own for input files; the tool runs
// inside it, so file names on its command line are plain relative names.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"

namespace tavrik::test {

class tool_dir_test : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrik_cli_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write_file(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    tool_run run(const std::vector<std::string>& args) { return run_tool(args, dir_.string()); }

    std::filesystem::path dir_;
};

}  // namespace tavrik::test
