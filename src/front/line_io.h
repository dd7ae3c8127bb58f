// Block-wise line reading with the text-mode rules, and block-wise output. The runs of
// lines restate the rule for the 0x0D of a CR LF (fast/line_rule.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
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

// Copies n bytes of whole lines from `from` to `to`, each 0x0A written as end (at most two
// bytes), so that lines converted with 0x0A ends go out with the output's own; returns the
// end of the copy, which takes at most n bytes more.
std::uint8_t* copy_with_line_end(std::uint8_t* to, const std::uint8_t* from, std::size_t n, std::string_view end);

// EF BB BF at the very start of the input: a signature that says the text is UTF-8, not
// text itself, so the line reader drops it.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Memory for a line ran out: the line is too long for the memory available.
class line_too_long : public std::exception {
public:
    const char* what() const noexcept override { return "line too long for the memory available"; }
};

// What the output writer asks of an input that may change under it once read, a mapped
// file cut short: output goes out only as far as it came from bytes read while the file
// still held them.
class output_source {
public:
    // Of the size bytes held, or of a piece written as it is, how many came from such
    // bytes, a number of whole lines; asked before they are written. Those after them
    // never go out.
    virtual std::size_t sound_size(const std::uint8_t* held, std::size_t size) = 0;
    // Whether bytes lie in the input itself, which may still change: they are copied, and
    // checked with the rest, rather than written from where they are.
    virtual bool holds(std::string_view bytes) const = 0;

protected:
    ~output_source() = default;
};

// Gathers output and writes it in large blocks; after a failed write, or output cut short
// with its input, it writes nothing more.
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

    // For --check: the output is made as ever, and written nowhere.
    void discard() { discard_ = true; }

    std::size_t held() const { return used_; }               // bytes not written yet
    std::size_t room_left() const { return room_ - used_; }  // what a reserve takes unwritten

    // From now on, the output comes from source, or from nowhere in particular (null).
    void take_from(output_source* source) { source_ = source; }
    const output_source* source() const { return source_; }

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
    bool discard_ = false;
    std::size_t not_written_back_ = 0;  // bytes written since the last write-back began
    output_source* source_ = nullptr;
};

// The bytes of a line that crossed a block edge or held 0x0D. They grow by realloc, which
// for a long line moves its pages instead of copying them, so the line is not held twice
// while it grows. An allocation that fails throws line_too_long.
class line_bytes {
public:
    line_bytes() = default;
    ~line_bytes();
    line_bytes(const line_bytes&) = delete;
    line_bytes& operator=(const line_bytes&) = delete;

    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_, size_}; }
    void append(const char* bytes, std::size_t n);

private:
    void grow(std::size_t n);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Cuts a file into lines: a byte order mark at its start dropped, every 0x0D dropped,
// input over at the first 0x1A, lines end at 0x0A, a last line without 0x0A counts. The output is flushed before every read, so no
// converted line waits for input that has not arrived yet. A regular file is mapped a
// window at a time rather than read, and what it has grown by since it was opened is read.
// While it is mapped, the output writer asks it how much of its output to write: a file
// cut short has the output of the lines read before the cut written, and no more.
class line_reader : private output_source {
public:
    line_reader(int file, output_writer& before_read, std::size_t block_size = 1024 * 1024);
    ~line_reader();
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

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
    // at a 0x0A and hold no 0x0D and no 0x1A. Only looked at, they are peek_ahead.
    std::string_view block_ahead()
    {
        return {data_ + position_, hand_out() ? end_ - position_ : 0};
    }
    std::string_view peek_ahead() const { return {data_ + position_, end_ - position_}; }
    void skip_lines(std::size_t n) { position_ += n; }

    // A read error, or a mapped file cut short while it was read.
    bool failed() const { return failed_; }

    // What the text-mode rules dropped: the 0x0D bytes that stood before no 0x0A, and
    // whether the input ended at a 0x1A, in an empty line or not.
    std::size_t lone_crs() const { return lone_crs_; }
    bool ended_at_mark() const { return eof_mark_.found; }
    bool mark_in_empty_line() const { return eof_mark_.in_empty_line; }
    // Once the input ended at a 0x1A: the bytes after it, which the input is read on for.
    std::size_t bytes_after_mark();

private:
    // Every piece of input handed on starts where the output held so far ends, and that
    // output came from bytes read before the piece: while no page of the mapped file has
    // been found gone, they were as the file held them. Once one is, nothing more is
    // handed on.
    bool hand_out()
    {
        output_from_ = position_;
        if (windows_.page_gone()) [[unlikely]]
            return stop_at_gone_page();
        sound_held_ = before_read_.held();
        return true;
    }
    bool stop_at_gone_page();

    std::size_t sound_size(const std::uint8_t* held, std::size_t size) override;
    bool holds(std::string_view bytes) const override;
    std::size_t sound_after_cut(const std::uint8_t* held, std::size_t size) const;
    void stop_taking_output();

    template <typename Line>
    bool read_line_into(Line& line);
    bool refill();
    bool next_block();
    std::size_t signature_size();
    // A block read holds a byte order mark whole, however small the blocks are.
    std::size_t block_capacity() const { return std::max(block_size_, byte_order_mark.size()); }
    void find_crs_and_eof_marks(std::size_t through);

    int file_;
    output_writer& before_read_;
    std::size_t block_size_;
    std::unique_ptr<char[]> block_;  // what was read, when the input is not mapped
    platform::input_windows windows_;
    bool mapping_;
    std::size_t window_size_;
    std::size_t file_offset_ = 0;    // where the next window starts
    std::size_t block_start_ = 0;    // where the window in data_ starts in the file
    const char* data_ = nullptr;     // the bytes of the block: block_ or a window
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::size_t rare_to_ = 0;    // where the search for 0x0D and 0x1A has reached
    std::size_t next_cr_ = 0;    // the first 0x0D at or after position_, or rare_to_
    std::size_t next_mark_ = 0;  // the first 0x1A at or after position_, or rare_to_
    std::size_t plain_end_ = 0;  // plain_lines: after the last 0x0A before scanned_to_
    std::size_t scanned_to_ = 0; // plain_lines: the first byte of no plain line, or end_,
                                 // or plain_end_ where the scan stopped short of both
    std::size_t next_lf_ = 0;    // plain_lines: the first 0x0A after scanned_to_, if seen
    line_bytes joined_;          // next_line: a line that crossed a block edge or held 0x0D
    // The output the writer holds, for a mapped file: it came from the lines from origin_
    // on in the block (from the block's start for a line that began in the one before),
    // the piece handed on last starting at output_from_, and its first sound_held_ bytes
    // from bytes read before any page was found gone.
    std::size_t origin_ = 0;
    std::size_t output_from_ = 0;
    std::size_t sound_held_ = 0;
    std::size_t lone_crs_ = 0;
    bool cr_before_block_ = false;  // the last piece of a line ended in a 0x0D
    struct {
        bool found = false;
        bool in_empty_line = false;
        std::size_t after_in_block = 0;  // the bytes after it, once counted all of them
    } eof_mark_;
    bool cut_short_ = false;     // a line that reaches past a window of a cut file is dropped
    bool ended_ = false;
    bool failed_ = false;
    bool at_input_start_ = true;  // no block read yet: the first may start with the mark
};

}  // namespace tavrik
