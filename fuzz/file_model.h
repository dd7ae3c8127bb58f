// A whole input file for the fuzz targets: held in a memory file or a pipe, cut into lines
// by the text-mode rules stated on their own, and the output read back.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "line_model.h"

namespace tavrik::fuzz {

// The input lines by the text-mode rules, stated on their own: a byte order mark that
// starts the input is no text, the input ends at the first 0x1A, every 0x0D goes, lines end
// at 0x0A, and a non-empty last fragment is a line.
inline std::vector<std::string> text_mode_lines(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    const bool marked = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    for (std::size_t i = marked ? 3 : 0; i < size && data[i] != 0x1A; ++i) {
        if (data[i] == 0x0D)
            continue;
        if (data[i] == 0x0A) {
            lines.push_back(current);
            current.clear();
            open = false;
        } else {
            current += static_cast<char>(data[i]);
            open = true;
        }
    }
    if (open)
        lines.push_back(current);
    return lines;
}

inline int file_holding(const std::uint8_t* data, std::size_t size)
{
    const int file = memfd_create("tavrik-fuzz", 0);
    require(file >= 0, "memfd_create");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(file, data + done, size - done);
        require(n > 0, "write to memfd");
        done += static_cast<std::size_t>(n);
    }
    require(lseek(file, 0, SEEK_SET) == 0, "lseek");
    return file;
}

// The bytes in a pipe whose write end is closed; -1 when they do not fit its buffer.
inline int pipe_holding(const std::uint8_t* data, std::size_t size)
{
    int ends[2];
    require(pipe(ends) == 0, "pipe");
    if (size > 4096 && fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(size)) < static_cast<int>(size)) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(ends[1], data + done, size - done);
        require(n > 0, "write to pipe");
        done += static_cast<std::size_t>(n);
    }
    close(ends[1]);
    return ends[0];
}

inline std::string contents(int file)
{
    std::string bytes;
    require(lseek(file, 0, SEEK_SET) == 0, "lseek");
    char block[4096];
    for (;;) {
        const ssize_t n = read(file, block, sizeof block);
        require(n >= 0, "read from memfd");
        if (n == 0)
            return bytes;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace tavrik::fuzz
