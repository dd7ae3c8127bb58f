// Chunks of a large file converted on two threads while this one writes them in order.
#include "front/convert_file.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "front/convert_stream.h"
#include "front/line_io.h"
#include "front/platform_io.h"

namespace tavrik {

namespace {

// Chunk i is written from slot i % slot_count: one being written, the rest being converted.
constexpr std::size_t slot_count = 4;
constexpr std::size_t worker_count = 2;

struct slot {
    enum class state { free, converting, ready };
    state now = state::free;
    std::size_t chunk = 0;  // the chunk it holds, or when free, the next it takes
    std::size_t end = 0;    // the input offset where the chunk ended
    bool whole = false;     // its lines were found and converted: the output is to be written
    bool end_mark = false;  // a 0x1A ended the input in it
    bool cut_short = false; // the file ended before the chunk did
    output_writer out;
    explicit slot(std::size_t capacity) : out(output_writer::in_memory{}, capacity) {}
};

class chunk_run {
public:
    chunk_run(int input, text_code output_code, text_code input_assumption, chunk_options options,
              std::size_t chunks)
        : input_(input), output_code_(output_code), input_assumption_(input_assumption), options_(options),
          stop_(chunks)
    {
        for (std::size_t i = 0; i < slot_count; ++i) {
            slots_.push_back(std::make_unique<slot>(options.chunk + options.chunk / 4));
            slots_.back()->chunk = i;
        }
    }

    // Starts the workers; false when none could be started.
    bool start()
    {
        for (std::size_t i = 0; i < worker_count; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !workers_.empty();
    }

    // Writes the chunks in order as they are converted, until the last or a stop.
    chunks_done write_all(int output)
    {
        chunks_done done;
        for (std::size_t i = 0;; ++i) {
            slot* s = nullptr;
            {
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait(hold, [&] { return i >= stop_ || is_ready(i); });
                if (i >= stop_)
                    break;
                s = slots_[i % slot_count].get();
            }
            // Only this thread touches a ready slot.
            if (!s->whole) {
                stop_at(i);
                done.failed = done.input_over = s->cut_short;
                break;
            }
            const std::string_view bytes = s->out.gathered();
            if (!bytes.empty() && !platform::write_all(output, bytes.data(), bytes.size())) {
                stop_at(i);
                done.failed = done.input_over = true;
                break;
            }
            done.taken = s->end;
            if (s->end_mark || s->cut_short) {
                stop_at(i + 1);
                done.input_over = true;
                done.failed = !s->end_mark;
                break;
            }
            {
                const std::lock_guard<std::mutex> hold(lock_);
                s->now = slot::state::free;
                s->chunk = i + slot_count;
            }
            changed_.notify_all();
        }
        finish();
        return done;
    }

    ~chunk_run()
    {
        stop_at(0);  // workers waiting for a slot give up
        finish();
    }

private:
    bool is_ready(std::size_t i) const
    {
        const slot& s = *slots_[i % slot_count];
        return s.now == slot::state::ready && s.chunk == i;
    }

    void stop_at(std::size_t i)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (i < stop_)
                stop_ = i;
        }
        changed_.notify_all();
    }

    void finish()
    {
        for (std::thread& worker : workers_)
            if (worker.joinable())
                worker.join();
    }

    // Each worker takes the next chunk, waits for its slot, and converts it there.
    void work()
    {
        // Read rather than mapped: mapping and unmapping on several threads costs the
        // other processors a flush of their address translations each time.
        const std::unique_ptr<char[]> input(new char[options_.chunk + options_.reach]);
        for (;;) {
            std::size_t i;
            slot* s;
            {
                std::unique_lock<std::mutex> hold(lock_);
                i = next_++;
                // A slot takes its chunks in turn, whichever worker comes first.
                s = slots_[i % slot_count].get();
                changed_.wait(hold, [&] { return i >= stop_ || (s->now == slot::state::free && s->chunk == i); });
                if (i >= stop_)
                    return;
                s->now = slot::state::converting;
            }
            convert(input.get(), i, *s);
            {
                const std::lock_guard<std::mutex> hold(lock_);
                s->now = slot::state::ready;
            }
            changed_.notify_all();
        }
    }

    // Chunk i: from after the first 0x0A at or after i * chunk (0 for the first) to after
    // the first at or after the next multiple.
    void convert(char* bytes, std::size_t i, slot& s)
    {
        s.whole = s.end_mark = s.cut_short = false;
        s.out.clear();
        const std::size_t from = i * options_.chunk;
        const std::size_t size = options_.chunk + options_.reach;
        const long got = platform::read_at(input_, bytes, size, from);
        if (got < 0)
            return;
        const std::size_t read = static_cast<std::size_t>(got);
        // Less than the file held when it was opened: it has been cut short, and the lines
        // before the cut are the last.
        s.cut_short = read < size;
        const auto after_line_end = [&](std::size_t at, std::size_t to) -> std::size_t {
            const void* lf = at < to ? std::memchr(bytes + at, '\n', to - at) : nullptr;
            return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) + 1 : 0;
        };
        const std::size_t begin = i == 0 ? 0 : after_line_end(0, std::min(read, options_.reach));
        if (i != 0 && begin == 0)
            return;
        std::size_t end = after_line_end(options_.chunk, read);
        if (s.cut_short) {
            const std::size_t last = std::string_view(bytes, read).rfind('\n');
            end = last != std::string_view::npos && last >= begin ? last + 1 : begin;
        }
        if (end == 0)
            return;
        line_reader lines(std::string_view(bytes + begin, end - begin), s.out);
        convert_stream(lines, s.out, output_code_, input_assumption_);
        s.end_mark = lines.ended_at_mark();
        s.whole = true;
        s.end = from + end;
    }

    const int input_;
    const text_code output_code_;
    const text_code input_assumption_;
    const chunk_options options_;
    std::vector<std::unique_ptr<slot>> slots_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t next_ = 0;  // the next chunk a worker takes
    std::size_t stop_;      // no chunk from here on is converted or written
    std::vector<std::thread> workers_;
};

}  // namespace

chunks_done convert_in_chunks(int input, int output, text_code output_code, text_code input_assumption,
                              chunk_options options)
{
    if (options.reach == 0 || options.reach >= options.chunk)
        return {};
    const std::size_t file_size = platform::size_from_start(input);
    // Each chunk's reach lies inside the file as it was opened.
    const std::size_t chunks = file_size >= options.reach ? (file_size - options.reach) / options.chunk : 0;
    if (chunks < 2)
        return {};
    chunk_run run(input, output_code, input_assumption, options, chunks);
    if (!run.start())
        return {};
    chunks_done done = run.write_all(output);
    done.file_size = file_size;
    return done;
}

bool convert_file(int input, int output, text_code output_code, text_code input_assumption, chunk_options options)
{
    // With fewer processors the threads would take turns, and the copies cost more than
    // they gain.
    const chunks_done chunks = platform::usable_processors() >= options.processors
                                   ? convert_in_chunks(input, output, output_code, input_assumption, options)
                                   : chunks_done{};
    if (chunks.input_over)
        return !chunks.failed;
    output_writer out(output);
    line_reader lines(input, out, 1024 * 1024, chunks.taken);
    convert_stream(lines, out, output_code, input_assumption);
    out.flush();
    // The rest was mapped as large as the file was when the chunks were done: it may have
    // been cut short before.
    const bool cut_short = chunks.file_size != 0 && platform::file_size(input) < chunks.file_size;
    return !lines.failed() && !out.failed() && !cut_short;
}

}  // namespace tavrik
