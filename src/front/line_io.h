// Block-wise line reading with the text-mode rules, and block-wise output.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tavrik {

// The line end of standard output. Streams are binary on Windows, so the 0x0D 0x0A that a
// Windows text stream writes for 0x0A is written here as it is.
#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

// Gathers output and writes it in large blocks; after a failed write it writes nothing more.
class output_writer {
public:
    explicit output_writer(int file, std::size_t capacity = 256 * 1024);
    ~output_writer();
    output_writer(const output_writer&) = delete;
    output_writer& operator=(const output_writer&) = delete;

    void write(std::string_view bytes);
    void flush();
    bool failed() const { return failed_; }

private:
    int file_;
    std::size_t capacity_;
    std::string pending_;
    bool failed_ = false;
};

// Cuts a file into lines: every 0x0D dropped, input over at the first 0x1A, lines end at
// 0x0A, a last line without 0x0A counts. The output is flushed before every read, so no
// converted line waits for input that has not arrived yet.
class line_reader {
public:
    line_reader(int file, output_writer& before_read, std::size_t block_size = 64 * 1024);

    // The next line without its line end; false when the input holds no more bytes.
    bool read_line(std::string& line);
    bool failed() const { return failed_; }

private:
    bool refill();

    int file_;
    output_writer& before_read_;
    std::size_t block_size_;
    std::unique_ptr<char[]> block_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::size_t next_cr_ = 0;    // the first 0x0D at or after position_, or end_
    std::size_t next_mark_ = 0;  // the first 0x1A in the block, or end_
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace tavrik
