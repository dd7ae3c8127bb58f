// The only calls into the operating system: unbuffered binary file and stream I/O, and
// the few file-system calls that replace a file by a new one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrik::platform {

inline constexpr int no_file = -1;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Opens the named file for reading in binary mode; no_file when it cannot be opened. The
// name /dev/stdin is standard input on every system.
int open_input(const std::string& name);

// The same for a file that is to be replaced: a FIFO is opened without waiting for a writer,
// so that it can be refused before anything is read.
int open_to_replace(const std::string& name);

// Opens the named file for writing, created (mode 0666 less the umask) when it does not
// exist, but not yet emptied; no_file when it cannot be opened.
int open_output(const std::string& name);

// Empties a regular file; any other file (a device, a pipe) is left as it is.
bool empty_if_regular(int file);

// Reads what is available, up to size bytes: the count, 0 at the end, -1 on an error.
long read_some(int file, void* buffer, std::size_t size);

// Writes all bytes; false when the stream refuses them.
bool write_all(int file, const void* data, std::size_t size);

void close_input(int file);

// Closes a file that was written; false when the system reports that the bytes did not
// all reach it.
bool close_output(int file);

// What the system says of an open file.
struct file_status {
    bool known = false;         // false when the system could not say which file it is
    bool regular = false;       // a regular file: not a directory, a pipe or a device
    bool device_known = false;  // false where only the file's number is known
    std::uint64_t device = 0;   // the device and the file's number on it say which file
    std::uint64_t index = 0;    // it is, whatever name it was opened by
    std::uint64_t size = 0;
};
file_status status_of(int file);

// Whether the two are one file, by device and number rather than by name; by the number
// alone where either device is unknown.
bool same_file(const file_status& a, const file_status& b);

// The error of the last call here that failed, and its text as the system words it.
int last_error();
std::string error_text(int error);

// From here on a write past the process's file size limit fails with an error instead of
// ending the process, so that a partly written file can still be removed.
void fail_oversize_writes();

// The file a name finally stands for, symbolic links followed; the name itself when they
// cannot be followed (the file's open then says why).
std::string resolve_links(const std::string& name);

// Creates a new, empty file for writing, readable by its owner alone, in the directory of
// path, under a name that no file there has; the name goes to made. no_file when it fails.
int create_file_beside(const std::string& path, std::string& made);

// Gives the file `to` the permission bits of `from`, and its owner and group where the
// process may set them; false when the permission bits cannot be set.
bool copy_permissions(int from, int to);

// Starts writing what has been written to the file on to the disk, without waiting for
// it, so that flush_to_disk later waits for less; where the system cannot, nothing.
void start_write_back(int file);

// Waits until the file's bytes are on the disk.
bool flush_to_disk(int file);

// Gives the file at path a second name in its directory, one that no file there has; the
// name goes to made. False where the file system cannot do that, or on another error.
bool link_beside(const std::string& path, std::string& made);

// Gives the file named `from` the name `to` in one step, replacing the file that had it.
bool replace_file(const std::string& from, const std::string& to);

void remove_file(const std::string& name);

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
