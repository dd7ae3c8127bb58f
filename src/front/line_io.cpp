// Line reading and output in large blocks.
#include "front/line_io.h"

#include <algorithm>
#include <cstring>

#include "platform/platform_io.h"
#include "core/named_bytes.h"
#include "fast/text_scan.h"

namespace tavrik {

namespace {


// Appends bytes to the line without their 0x0D bytes.
void append_without_cr(std::string& line, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const void* cr = std::memchr(bytes, '\r', size);
        const std::size_t run = cr ? static_cast<const char*>(cr) - bytes : size;
        line.append(bytes, run);
        if (!cr)
            return;
        bytes += run + 1;
        size -= run + 1;
    }
}

// The offset of the first byte c in block[from, end), or end.
std::size_t find(const char* block, std::size_t from, std::size_t end, char c)
{
    const void* at = std::memchr(block + from, c, end - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - block) : end;
}

}  // namespace

output_writer::output_writer(int file, std::size_t capacity)
    : file_(file), capacity_(capacity), room_(capacity), buffer_(new std::uint8_t[capacity])
{
}

output_writer::~output_writer()
{
    flush();
}

void output_writer::write(std::string_view bytes)
{
    if (failed_)
        return;
    // A large piece, such as a block of plain lines, goes out as it is: one more write
    // costs less than copying it.
    const bool direct = bytes.size() >= capacity_ / 8;
    if (used_ + bytes.size() > room_ || direct)
        flush();
    if (direct) {
        if (!failed_)
            put(bytes.data(), bytes.size());
        return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

std::uint8_t* output_writer::make_room(std::size_t n)
{
    flush();
    if (n > room_) {  // one huge line: the buffer grows for it, and shrinks at the flush
        buffer_.reset(new std::uint8_t[n]);
        room_ = n;
    }
    return buffer_.get();
}

void output_writer::put(const void* bytes, std::size_t size)
{
    if (!platform::write_all(file_, bytes, size)) {
        failed_ = true;
        error_ = platform::last_error();
        return;
    }
    if (!write_back_early_)
        return;
    // In pieces of some megabytes: the call costs more than the disk gains when the
    // pieces are small.
    constexpr std::size_t write_back_piece = 4 * 1024 * 1024;
    not_written_back_ += size;
    if (not_written_back_ >= write_back_piece) {
        platform::start_write_back(file_);
        not_written_back_ = 0;
    }
}

void output_writer::flush()
{
    if (!failed_ && used_ != 0)
        put(buffer_.get(), used_);
    used_ = 0;
    if (room_ > capacity_) {
        buffer_.reset(new std::uint8_t[capacity_]);
        room_ = capacity_;
    }
}

line_reader::line_reader(int file, output_writer& before_read, std::size_t block_size)
    : file_(file), before_read_(before_read), block_size_(block_size), windows_(file),
      mapping_(windows_.usable()),
      window_size_((block_size_ + platform::input_windows::granularity() - 1) /
                   platform::input_windows::granularity() * platform::input_windows::granularity())
{
}

// Points data_ at the next bytes of the input; false at its end or on an error.
bool line_reader::next_block()
{
    if (mapping_) {
        // Zeros may stand where the last window lost its pages: nothing after them is input.
        if (windows_.cut_short()) {
            failed_ = cut_short_ = true;
            return false;
        }
        if (file_offset_ < windows_.file_size()) {
            const std::size_t size = std::min(window_size_, windows_.file_size() - file_offset_);
            if (const char* window = windows_.map(file_offset_, size)) {
                data_ = window;
                end_ = size;
                file_offset_ += size;
                return true;
            }
        }
        // The size the file had when opened is mapped, or mapping failed: read on from here.
        mapping_ = false;
        windows_.unmap();
        if (!platform::seek_input(file_, file_offset_)) {
            failed_ = true;
            return false;
        }
    }
    if (!block_)
        block_.reset(new char[block_size_]);
    const long got = platform::read_some(file_, block_.get(), block_size_);
    if (got <= 0) {
        failed_ = got < 0;  // a read error ends the input like its end
        return false;
    }
    data_ = block_.get();
    end_ = static_cast<std::size_t>(got);
    return true;
}

bool line_reader::refill()
{
    if (ended_)
        return false;
    before_read_.flush();
    if (!next_block()) {
        ended_ = true;
        return false;
    }
    position_ = 0;
    rare_to_ = next_cr_ = next_mark_ = 0;
    plain_end_ = scanned_to_ = 0;
    next_lf_ = no_lf;
    return true;
}

// Searches on for each rare byte through `through` and some way beyond, so that lines
// converted one after another share a search. Runs of lines and plain_lines stop at both
// bytes, so the bytes they pass are never searched; only a run takes the 0x0D of a CR LF.
// When they have passed the last search, the lines between runs mostly come one at a time,
// and a long search ahead would be passed again: it reaches a little way only.
void line_reader::find_crs_and_eof_marks(std::size_t through)
{
    constexpr std::size_t search_ahead = 4096;
    constexpr std::size_t search_ahead_after_runs = 256;
    // A run of lines may have passed the 0x0D of a CR LF that was found.
    const bool passed = next_cr_ < position_ || next_mark_ < position_;
    if (rare_to_ > through && !passed)
        return;
    const std::size_t ahead = position_ > rare_to_ ? search_ahead_after_runs : search_ahead;
    const std::size_t to = std::max(rare_to_, std::min(end_, through + ahead));
    // A byte found before position_ is passed: the search goes on from position_.
    const auto search_on = [&](std::size_t found, char c) {
        if (found < position_)
            return find(data_, position_, to, c);
        return found == rare_to_ ? find(data_, rare_to_, to, c) : found;
    };
    next_cr_ = search_on(next_cr_, '\r');
    next_mark_ = search_on(next_mark_, static_cast<char>(end_of_file_mark));
    rare_to_ = to;
}

bool line_reader::read_line(std::string& line)
{
    line.clear();
    for (;;) {
        if (position_ == end_ && !refill())
            return !line.empty() && !cut_short_;  // a last line without 0x0A; CRs alone make no line
        const char* start = data_ + position_;
        const std::size_t available = end_ - position_;
        const void* lf = std::memchr(start, '\n', available);
        std::size_t run = lf ? static_cast<const char*>(lf) - start : available;
        const std::size_t run_end = position_ + run;
        // The line's own bytes are searched when the search has not passed them: a line
        // that goes on from the last block must not cost a search of the whole block.
        const bool known = position_ <= rare_to_ && run_end <= rare_to_;
        const std::size_t mark = known ? next_mark_ : find(data_, position_, run_end, static_cast<char>(end_of_file_mark));
        const std::size_t cr = known ? next_cr_ : find(data_, position_, run_end, '\r');

        // Nothing from the first 0x1A onward belongs to the input.
        if (mark < run_end) {
            append_without_cr(line, start, mark - position_);
            ended_ = true;
            position_ = end_ = plain_end_ = scanned_to_ = rare_to_ = 0;
            next_lf_ = no_lf;
            return !line.empty();
        }
        if (cr < run_end) {
            append_without_cr(line, start, run);
            if (known)
                next_cr_ = find(data_, run_end, rare_to_, '\r');
        } else {
            line.append(start, run);
        }
        if (lf) {
            position_ += run + 1;
            return true;
        }
        position_ = end_;
    }
}

bool line_reader::next_line(std::string_view& line)
{
    std::size_t plain_prefix;
    return next_line(line, plain_prefix);
}

bool line_reader::next_line(std::string_view& line, std::size_t& plain_prefix)
{
    plain_prefix = 0;
    if (position_ != end_) {
        const char* start = data_ + position_;
        // No 0x0A lies between plain_end_ and scanned_to_, so the one after scanned_to_
        // that plain_lines saw ends this line.
        const bool lf_seen = plain_end_ <= position_ && position_ <= scanned_to_ && next_lf_ != no_lf;
        const void* lf = lf_seen ? data_ + next_lf_ : std::memchr(start, '\n', end_ - position_);
        if (lf) {
            const std::size_t lf_at = static_cast<std::size_t>(static_cast<const char*>(lf) - data_);
            // Neither 0x1A nor 0x0D before the 0x0A. Where the search has not reached,
            // both rare bytes stand at its end: the line that needs them has them found.
            const auto clean = [&] { return next_mark_ > lf_at && next_cr_ > lf_at; };
            if (!clean())
                find_crs_and_eof_marks(lf_at);
            if (clean()) {
                line = {start, lf_at - position_};
                if (scanned_to_ > position_ && scanned_to_ <= lf_at)
                    plain_prefix = scanned_to_ - position_;
                position_ = lf_at + 1;
                return true;
            }
        }
    }
    if (!read_line(joined_))
        return false;
    line = joined_;
    return true;
}

std::string_view line_reader::plain_lines()
{
    if (position_ >= scanned_to_) {
        const auto* block = reinterpret_cast<const std::uint8_t*>(data_);
        const plain_text_scan scan = scan_plain_text(block + position_, end_ - position_);
        scanned_to_ = position_ + scan.length;
        plain_end_ = position_ + scan.lines_end;  // only complete lines
        next_lf_ = scan.next_lf == no_lf ? no_lf : position_ + scan.next_lf;
    }
    if (position_ >= plain_end_)
        return {};
    const std::string_view lines(data_ + position_, plain_end_ - position_);
    position_ = plain_end_;
    return lines;
}

}  // namespace tavrik
