// The only calls into the operating system: unbuffered binary file and stream I/O.
#pragma once

#include <cstddef>
#include <string>

namespace tavrik::platform {

inline constexpr int no_file = -1;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Opens the named file for reading in binary mode; no_file when it cannot be opened.
int open_input(const std::string& name);

// Reads what is available, up to size bytes: the count, 0 at the end, -1 on an error.
long read_some(int file, void* buffer, std::size_t size);

// Writes all bytes; false when the stream refuses them.
bool write_all(int file, const void* data, std::size_t size);

void close_input(int file);

}  // namespace tavrik::platform
