// Block-wise line reading with the text-mode rules, and block-wise output. The runs of
// lines restate the rule for the 0x0D of a CR LF (fast/line_rule.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform_io.h"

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
    explicit output_writer(int file, std::size_t capacity = 1024 * 1024);
    ~output_writer();
    output_writer(const output_writer&) = delete;
    output_writer& operator=(const output_writer&) = delete;

    void write(std::string_view bytes);
    void flush();
    bool failed() const { return failed_; }
    int error() const { return error_; }  // what the system gave as the reason of the failure

    // For a file that is flushed to the disk at its end: what is written goes on to the
    // disk every few megabytes while the rest is converted, and the flush waits for little.
    void write_back_early() { write_back_early_ = true; }

    // Room for n more bytes at the end of the output, to be filled in place; commit(end)
    // then keeps the bytes up to end. Nothing else may be called in between.
    std::uint8_t* reserve(std::size_t n)
    {
        return used_ + n <= room_ ? buffer_.get() + used_ : make_room(n);
    }
    void commit(std::uint8_t* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

private:
    std::uint8_t* make_room(std::size_t n);
    void put(const void* bytes, std::size_t size);

    int file_;
    std::size_t capacity_;
    std::size_t room_;  // the size of buffer_: capacity_, or more for one huge line
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
    bool write_back_early_ = false;
    std::size_t not_written_back_ = 0;  // bytes written since the last write-back began
};

// Cuts a file into lines: every 0x0D dropped, input over at the first 0x1A, lines end at
// 0x0A, a last line without 0x0A counts. The output is flushed before every read, so no
// converted line waits for input that has not arrived yet. A regular file is mapped a
// window at a time rather than read, and what it has grown by since it was opened is read.
class line_reader {
public:
    line_reader(int file, output_writer& before_read, std::size_t block_size = 1024 * 1024);

    // The next line without its line end; false when the input holds no more bytes.
    bool read_line(std::string& line);

    // The same, as a view that stays valid until the next call on this reader. It points
    // into the input block when the line lies wholly inside it and holds no 0x0D, so most
    // lines are never copied.
    bool next_line(std::string_view& line);

    // The same, with the number of leading bytes of the line that plain_lines has found
    // to be plain text bytes (0 when it has not looked at the line).
    bool next_line(std::string_view& line, std::size_t& plain_prefix);

    // The complete lines from here on, their 0x0A included, as long as every byte is one
    // that leaves a line plain ASCII text to be copied unchanged: 0x20..0x7F, TAB, SO, SI.
    // Empty when the next line is not such a line or does not end in this block.
    std::string_view plain_lines();

    // The bytes of the block from the next line on, which may end inside a line; empty at
    // the end of a block. skip_lines(n) then moves past its first n bytes, which must end
    // at a 0x0A and hold no 0x0D and no 0x1A.
    std::string_view block_ahead() const { return {data_ + position_, end_ - position_}; }
    void skip_lines(std::size_t n) { position_ += n; }

    // A read error, or a mapped file cut short while it was read.
    bool failed() const { return failed_; }

private:
    bool refill();
    bool next_block();
    void find_crs_and_eof_marks(std::size_t through);

    int file_;
    output_writer& before_read_;
    std::size_t block_size_;
    std::unique_ptr<char[]> block_;  // what was read, when the input is not mapped
    platform::input_windows windows_;
    bool mapping_;
    std::size_t window_size_;
    std::size_t file_offset_ = 0;    // where the next window starts
    const char* data_ = nullptr;     // the bytes of the block: block_ or a window
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::size_t rare_to_ = 0;    // where the search for 0x0D and 0x1A has reached
    std::size_t next_cr_ = 0;    // the first 0x0D at or after position_, or rare_to_
    std::size_t next_mark_ = 0;  // the first 0x1A at or after position_, or rare_to_
    std::size_t plain_end_ = 0;  // plain_lines: after the last 0x0A before scanned_to_
    std::size_t scanned_to_ = 0; // plain_lines: the first byte of no plain line, or end_
    std::size_t next_lf_ = 0;    // plain_lines: the first 0x0A after scanned_to_, if seen
    std::string joined_;         // next_line: a line that crossed a block edge or held 0x0D
    bool cut_short_ = false;     // a line that reaches past a window of a cut file is dropped
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace tavrik
