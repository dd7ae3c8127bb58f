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

// The size of a regular file; 0 for other input.
std::size_t file_size(int file);

// The same, for a regular file whose read position is at its start; else 0.
std::size_t size_from_start(int file);

// Reads size bytes from offset of a regular file, without moving its read position: the
// count, less only at the file's end, or -1 on an error (and where there is no such read).
long read_at(int file, void* buffer, std::size_t size, std::size_t offset);

// Writes all bytes; false when the stream refuses them.
bool write_all(int file, const void* data, std::size_t size);

void close_input(int file);

// How many processors this process may run on at once.
unsigned usable_processors();

// Moves the read position of the input to offset; false when it cannot.
bool seek_input(int file, std::size_t offset);

// A regular file read as windows mapped into memory, which spares the copy that read()
// makes. The window mapped before the last stays mapped until the next one, so that output
// may still be written from it. A page that the file no longer holds when it is touched
// (the file was cut short meanwhile) reads as zeros instead of killing the process, and the
// file is then reported cut short. Without mapping (no regular file, an empty one, one not
// read from its start, another system, no free guard) usable() is false and the file is read.
class input_windows {
public:
    explicit input_windows(int file);
    ~input_windows();
    input_windows(const input_windows&) = delete;
    input_windows& operator=(const input_windows&) = delete;

    bool usable() const { return slot_ >= 0; }
    std::size_t file_size() const { return file_size_; }  // when the windows were set up
    static std::size_t granularity();                      // offsets are multiples of it

    // Maps size bytes from offset in place of the window before the last; null when it
    // cannot.
    const char* map(std::size_t offset, std::size_t size);
    void unmap();  // both windows

    // True once a page was found gone, or when the file is now shorter than what has
    // been mapped of it.
    bool cut_short() const;

private:
    void unmap(int which);

    int file_;
    int slot_ = -1;
    std::size_t file_size_ = 0;
    std::size_t mapped_end_ = 0;  // the end of the furthest window mapped so far
    char* window_[2] = {nullptr, nullptr};
    std::size_t window_size_[2] = {0, 0};
    int last_ = 0;  // which of the two was mapped last
};

}  // namespace tavrik::platform
