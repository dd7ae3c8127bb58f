// Line reading and output in large blocks.
#include "front/line_io.h"

#include <cstring>

#include "front/platform_io.h"

namespace tavrik {

namespace {

constexpr char end_of_file_mark = 0x1A;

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

output_writer::output_writer(int file, std::size_t capacity) : file_(file), capacity_(capacity)
{
    pending_.reserve(capacity_);
}

output_writer::~output_writer()
{
    flush();
}

void output_writer::write(std::string_view bytes)
{
    if (failed_)
        return;
    if (pending_.size() + bytes.size() > capacity_)
        flush();
    if (bytes.size() >= capacity_) {  // a huge line goes out as it is, without a copy
        if (!failed_ && !platform::write_all(file_, bytes.data(), bytes.size()))
            failed_ = true;
        return;
    }
    pending_.append(bytes);
}

void output_writer::flush()
{
    if (!failed_ && !pending_.empty() && !platform::write_all(file_, pending_.data(), pending_.size()))
        failed_ = true;
    pending_.clear();
}

line_reader::line_reader(int file, output_writer& before_read, std::size_t block_size)
    : file_(file), before_read_(before_read), block_size_(block_size),
      block_(new char[block_size])
{
}

bool line_reader::refill()
{
    if (ended_)
        return false;
    before_read_.flush();
    const long got = platform::read_some(file_, block_.get(), block_size_);
    if (got <= 0) {
        ended_ = true;
        failed_ = got < 0;  // a read error ends the input like its end
        return false;
    }
    position_ = 0;
    end_ = static_cast<std::size_t>(got);
    // One scan of the block for each rare byte, instead of one per line.
    next_cr_ = find(block_.get(), 0, end_, '\r');
    next_mark_ = find(block_.get(), 0, end_, end_of_file_mark);
    return true;
}

bool line_reader::read_line(std::string& line)
{
    line.clear();
    for (;;) {
        if (position_ == end_ && !refill())
            return !line.empty();  // a last line without 0x0A; CRs alone make no line
        const char* start = block_.get() + position_;
        const std::size_t available = end_ - position_;
        const void* lf = std::memchr(start, '\n', available);
        std::size_t run = lf ? static_cast<const char*>(lf) - start : available;

        // Nothing from the first 0x1A onward belongs to the input.
        if (next_mark_ < position_ + run) {
            append_without_cr(line, start, next_mark_ - position_);
            ended_ = true;
            position_ = end_ = 0;
            return !line.empty();
        }
        if (next_cr_ < position_ + run) {
            append_without_cr(line, start, run);
            next_cr_ = find(block_.get(), position_ + run, end_, '\r');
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

}  // namespace tavrik
