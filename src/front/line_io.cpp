// Line reading and output in large blocks.
#include "front/line_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "platform/platform_io.h"
#include "core/named_bytes.h"
#include "fast/text_scan.h"

namespace tavrik {

namespace {

// Appends bytes to the line without their 0x0D bytes; returns how many it dropped.
template <typename Line>
std::size_t append_without_cr(Line& line, const char* bytes, std::size_t size)
{
    std::size_t dropped = 0;
    while (size > 0) {
        const void* cr = std::memchr(bytes, '\r', size);
        const std::size_t run = cr ? static_cast<const char*>(cr) - bytes : size;
        line.append(bytes, run);
        if (!cr)
            return dropped;
        ++dropped;
        bytes += run + 1;
        size -= run + 1;
    }
    return dropped;
}

// The offset of the first byte c in block[from, end), or end.
std::size_t find(const char* block, std::size_t from, std::size_t end, char c)
{
    const void* at = std::memchr(block + from, c, end - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - block) : end;
}

// The size of the first `lines` lines of output[0..size), or size when it holds fewer:
// every output line ends in one 0x0A, and holds no other.
std::size_t size_of_lines(const std::uint8_t* output, std::size_t size, std::size_t lines)
{
    std::size_t at = 0;
    for (; lines > 0; --lines) {
        const void* lf = std::memchr(output + at, '\n', size - at);
        if (lf == nullptr)
            return size;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - output) + 1;
    }
    return at;
}

}  // namespace

line_bytes::~line_bytes()
{
    std::free(data_);
}

void line_bytes::append(const char* bytes, std::size_t n)
{
    if (n > capacity_ - size_)
        grow(n);
    if (n != 0)
        std::memcpy(data_ + size_, bytes, n);
    size_ += n;
}

void line_bytes::grow(std::size_t n)
{
    if (n > std::numeric_limits<std::size_t>::max() / 2 - size_)
        throw line_too_long();
    // Half as much again each time: a long line may come near the memory available,
    // which a doubling would ask for up to twice the line.
    constexpr std::size_t smallest = 256;
    const std::size_t wanted = std::max({size_ + n, capacity_ + capacity_ / 2, smallest});
    char* const grown = static_cast<char*>(std::realloc(data_, wanted));
    if (grown == nullptr)
        throw line_too_long();
    data_ = grown;
    capacity_ = wanted;
}

output_writer::output_writer(int file, std::size_t capacity)
    : file_(file), capacity_(capacity), room_(capacity), buffer_(new std::uint8_t[capacity])
{
}

output_writer::~output_writer()
{
    flush();
}

std::uint8_t* copy_with_line_end(std::uint8_t* to, const std::uint8_t* from, std::size_t n, std::string_view end)
{
    const std::uint8_t* const stop = from + n;
    while (from < stop) {
        const auto* lf = static_cast<const std::uint8_t*>(std::memchr(from, '\n', static_cast<std::size_t>(stop - from)));
        const std::size_t before = static_cast<std::size_t>((lf != nullptr ? lf : stop) - from);
        std::memcpy(to, from, before);
        to += before;
        from += before;
        if (lf != nullptr) {
            std::memcpy(to, end.data(), end.size());
            to += end.size();
            ++from;
        }
    }
    return to;
}

void output_writer::write(std::string_view bytes)
{
    if (failed_)
        return;
    // A large piece, such as a block of plain lines or a long line, goes out as it is: one
    // more write costs less than copying it. Not one that lies in input that may still
    // change (a mapped file cut short), which is copied and goes out once checked.
    const bool direct = bytes.size() >= capacity_ / 8 && (source_ == nullptr || !source_->holds(bytes));
    if (used_ + bytes.size() > room_ || direct)
        flush();
    if (direct) {
        // A copy of the input, such as a long line, is as sound as the input it was made from.
        const auto* const piece = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::size_t sound = source_ == nullptr || failed_ ? bytes.size() : source_->sound_size(piece, bytes.size());
        if (!failed_ && sound != 0)
            put(piece, sound);
        if (sound < bytes.size())
            failed_ = true;
        return;
    }
    std::uint8_t* const at = reserve(bytes.size());
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
}

std::uint8_t* output_writer::make_room(std::size_t n)
{
    flush();
    if (n > room_) {  // one huge line: the buffer grows for it, and shrinks at the flush
        std::uint8_t* const grown = new (std::nothrow) std::uint8_t[n];
        if (grown == nullptr)
            throw line_too_long();
        buffer_.reset(grown);
        room_ = n;
    }
    return buffer_.get();
}

void output_writer::put(const void* bytes, std::size_t size)
{
    if (discard_)
        return;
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
    if (!failed_ && used_ != 0) {
        const std::size_t sound = source_ != nullptr ? source_->sound_size(buffer_.get(), used_) : used_;
        if (sound != 0)
            put(buffer_.get(), sound);
        // The rest came from input past a cut, and so would all that follows it.
        if (sound < used_)
            failed_ = true;
    }
    used_ = 0;
    if (room_ > capacity_) {
        // Back to its size after a huge line; where memory is too short for that, the buffer
        // serves as it is.
        if (std::uint8_t* const shrunk = new (std::nothrow) std::uint8_t[capacity_]) {
            buffer_.reset(shrunk);
            room_ = capacity_;
        }
    }
}

line_reader::line_reader(int file, output_writer& before_read, std::size_t block_size)
    : file_(file), before_read_(before_read), block_size_(block_size), windows_(file),
      mapping_(windows_.usable()),
      window_size_((block_size_ + platform::input_windows::granularity() - 1) /
                   platform::input_windows::granularity() * platform::input_windows::granularity())
{
    if (mapping_)
        before_read_.take_from(this);
}

line_reader::~line_reader()
{
    stop_taking_output();
}

void line_reader::stop_taking_output()
{
    if (before_read_.source() == this)
        before_read_.take_from(nullptr);
}

bool line_reader::stop_at_gone_page()
{
    failed_ = cut_short_ = true;
    return false;
}

// Output that the writer holds came from the lines from origin_ on.
std::size_t line_reader::sound_size(const std::uint8_t* held, std::size_t size)
{
    std::size_t sound = size;
    if (windows_.cut_short()) {
        failed_ = cut_short_ = true;
        sound = sound_after_cut(held, size);
    }
    // The output after this starts with the piece last handed on, when none of its output
    // is held yet; else after it, or inside it, which counts its line as written.
    origin_ = size == sound_held_ ? output_from_ : position_;
    sound_held_ = 0;
    return sound;
}

// How much of the output held came from bytes as the file held them, once it is cut
// short. Bytes before the cut keep what they held: the lines wholly before it are sound. A
// cut inside a page leaves that page with zeros after the cut, which no fault tells of, so
// the line that reaches the cut is not, nor any after it. Else what was read before a page
// was found gone is sound too: the pages from the cut on held the file's bytes until then.
std::size_t line_reader::sound_after_cut(const std::uint8_t* held, std::size_t size) const
{
    const std::size_t cut = windows_.size_now();
    const std::size_t page = platform::input_windows::granularity();
    const std::size_t from = block_start_ + origin_;
    const std::size_t block_end = block_start_ + end_;
    const std::size_t cut_in_block = std::min(cut, block_end);
    const std::size_t lines =
        cut_in_block > from
            ? static_cast<std::size_t>(std::count(data_ + origin_, data_ + (cut_in_block - block_start_), '\n'))
            : 0;
    const std::size_t before_cut = size_of_lines(held, size, lines);
    const bool unseen_zeros = cut % page != 0 && cut < block_end && cut - cut % page + page > from;
    if (unseen_zeros)
        return before_cut;
    return std::max(before_cut, windows_.page_gone() ? std::min(size, sound_held_) : size);
}

bool line_reader::holds(std::string_view bytes) const
{
    const std::less<const char*> before;
    return !before(bytes.data(), data_) && before(bytes.data(), data_ + end_);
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
                block_start_ = file_offset_;
                file_offset_ += size;
                return true;
            }
        }
        // The size the file had when opened is mapped, or mapping failed: read on from here.
        mapping_ = false;
        stop_taking_output();
        windows_.unmap();
        if (!platform::seek_input(file_, file_offset_)) {
            failed_ = true;
            return false;
        }
    }
    if (!block_)
        block_.reset(new char[block_capacity()]);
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
    if (at_input_start_) {
        at_input_start_ = false;
        position_ = signature_size();
    }
    rare_to_ = next_cr_ = next_mark_ = 0;
    plain_end_ = scanned_to_ = 0;
    next_lf_ = no_lf;
    // The output held is that of the line read on into this block, if any.
    origin_ = output_from_ = 0;
    return true;
}

// The size of the byte order mark at the start of the first block, 0 when it holds none.
// A block read from a pipe that holds only the mark's first bytes is read on until it
// holds the whole mark, or bytes that are not the mark, or the input ends.
std::size_t line_reader::signature_size()
{
    const auto starts_mark = [&] {
        return byte_order_mark.starts_with(std::string_view(data_, std::min(end_, byte_order_mark.size())));
    };
    while (end_ < byte_order_mark.size() && starts_mark() && !mapping_) {
        const long got = platform::read_some(file_, block_.get() + end_, block_capacity() - end_);
        if (got <= 0) {
            failed_ = got < 0;
            break;
        }
        end_ += static_cast<std::size_t>(got);
    }
    return end_ >= byte_order_mark.size() && starts_mark() ? byte_order_mark.size() : 0;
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
    return hand_out() && read_line_into(line);
}

// read_line, for a piece handed on already.
template <typename Line>
bool line_reader::read_line_into(Line& line)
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

        // Nothing from the first 0x1A onward belongs to the input; the block ends there.
        if (mark < run_end) {
            lone_crs_ += append_without_cr(line, start, mark - position_);
            eof_mark_ = {true, line.empty(), end_ - mark - 1};
            ended_ = true;
            position_ = end_ = plain_end_ = scanned_to_ = rare_to_ = mark;
            next_lf_ = no_lf;
            return !line.empty();
        }
        // A 0x0D that stood before a 0x0A, the last byte of the block before it included,
        // ends a line as CR LF; the others are dropped as lone ones.
        if (cr_before_block_ && run == 0 && lf)
            --lone_crs_;
        cr_before_block_ = false;
        if (cr < run_end) {
            lone_crs_ += append_without_cr(line, start, run) - (lf && run != 0 && start[run - 1] == '\r' ? 1 : 0);
            cr_before_block_ = !lf && start[run - 1] == '\r';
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
    if (!hand_out())
        return false;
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
    if (!read_line_into(joined_))
        return false;
    line = joined_.view();
    return true;
}

std::size_t line_reader::bytes_after_mark()
{
    if (!eof_mark_.found)
        return 0;
    std::size_t after = eof_mark_.after_in_block;
    if (mapping_) {
        after += windows_.file_size() - file_offset_;
        file_offset_ = windows_.file_size();
        mapping_ = false;
        stop_taking_output();
        windows_.unmap();
        if (!platform::seek_input(file_, file_offset_))
            return after;
    }
    if (!block_)
        block_.reset(new char[block_size_]);
    for (long got; (got = platform::read_some(file_, block_.get(), block_size_)) > 0;)
        after += static_cast<std::size_t>(got);
    eof_mark_.after_in_block = after;
    return after;
}

std::string_view line_reader::plain_lines()
{
    if (position_ >= scanned_to_) {
        // The lines of a mapped file are copied into the output: found a stretch at a time,
        // they are copied while the processor's cache still holds them from the scan.
        constexpr std::size_t mapped_reach = 8 * 1024;
        const std::size_t reach = mapping_ ? std::min(end_ - position_, mapped_reach) : end_ - position_;
        const auto* block = reinterpret_cast<const std::uint8_t*>(data_);
        const plain_text_scan scan = scan_plain_text(block + position_, reach);
        scanned_to_ = position_ + scan.length;
        plain_end_ = position_ + scan.lines_end;  // only complete lines
        next_lf_ = scan.next_lf == no_lf ? no_lf : position_ + scan.next_lf;
        // A scan that ran to its reach scans on from its last line end next time.
        if (scan.length == reach && reach != end_ - position_)
            scanned_to_ = plain_end_;
    }
    if (position_ >= plain_end_ || !hand_out())
        return {};
    const std::string_view lines(data_ + position_, plain_end_ - position_);
    position_ = plain_end_;
    return lines;
}

}  // namespace tavrik
