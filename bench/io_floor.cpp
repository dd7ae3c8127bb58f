// The floor of tavrik's own reading and writing: the input mapped a window at a time and
// each window copied into the output buffer and written, as the converter does, with no
// work per byte but that copy. bench/compare times it beside cat and tavrik.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "front/line_io.h"
#include "platform/platform_io.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tavrik_io_floor FILE\n", stderr);
        return 2;
    }
    const int input = tavrik::platform::open_input(argv[1]);
    if (input == tavrik::platform::no_file)
        return 1;
    tavrik::platform::input_windows windows(input);
    if (!windows.usable())
        return 1;
    constexpr std::size_t window = 1024 * 1024;  // the line reader's block
    tavrik::output_writer out(tavrik::platform::standard_output);
    for (std::size_t at = 0; at < windows.file_size(); at += window) {
        const std::size_t size = std::min(window, windows.file_size() - at);
        const char* bytes = windows.map(at, size);
        if (bytes == nullptr)
            return 1;
        std::uint8_t* to = out.reserve(size);
        std::memcpy(to, bytes, size);
        out.commit(to + size);
    }
    out.flush();
    return out.failed() ? 1 : 0;
}
