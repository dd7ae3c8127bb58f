// The only calls into the operating system: unbuffered binary file and stream I/O.
#pragma once

#include <atomic>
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

// Moves the read position of the input to offset; false when it cannot.
bool seek_input(int file, std::size_t offset);

// A regular file read as windows mapped into memory one at a time, which spares the copy
// that read() makes. A page that the file no longer holds when it is touched (the file
// was cut short meanwhile) reads as zeros instead of killing the process, and the file is
// then reported cut short. Without mapping (no regular file, an empty one, one not read
// from its start, another system, no free guard) usable() is false and the file is read.
class input_windows {
public:
    explicit input_windows(int file);
    ~input_windows();
    input_windows(const input_windows&) = delete;
    input_windows& operator=(const input_windows&) = delete;

    bool usable() const { return slot_ >= 0; }
    std::size_t file_size() const { return file_size_; }  // when the windows were set up
    static std::size_t granularity();                      // offsets are multiples of it

    // Maps size bytes from offset in place of the last window; null when it cannot.
    const char* map(std::size_t offset, std::size_t size);
    void unmap();

    // True once a page was found gone, or when the file is now shorter than what has
    // been mapped of it.
    bool cut_short() const;

    // True once a page was found gone: zeros stand from it on. Cheap enough for every
    // line.
    bool page_gone() const { return gone_->load(std::memory_order_relaxed); }

    // The size the file has now; 0 when it cannot be told.
    std::size_t size_now() const;

private:
    int file_;
    int slot_ = -1;
    const std::atomic<bool>* gone_;
    std::size_t file_size_ = 0;
    std::size_t mapped_end_ = 0;  // the end of the furthest window mapped so far
    char* window_ = nullptr;
    std::size_t window_size_ = 0;
};

}  // namespace tavrik::platform
