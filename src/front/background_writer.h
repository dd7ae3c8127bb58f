// A thread that writes pieces of output to a stream one at a time, so that converting
// the next block overlaps the system's copy of the last one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace tavrik {

class background_writer {
public:
    explicit background_writer(int file);
    ~background_writer();  // waits for the piece being written
    background_writer(const background_writer&) = delete;
    background_writer& operator=(const background_writer&) = delete;

    // Starts writing size bytes at data, which must stay as they are until wait() has
    // returned. Only one piece is written at a time: call wait() first.
    void start(const void* data, std::size_t size);

    // Waits until the piece started last is written; false once any write has failed.
    bool wait();

private:
    void write_pieces();

    int file_;
    std::mutex lock_;
    std::condition_variable changed_;
    const void* data_ = nullptr;
    std::size_t size_ = 0;
    bool busy_ = false;  // a piece is handed over and not yet written
    bool failed_ = false;
    bool closing_ = false;
    std::thread thread_;  // last, so that it starts after the fields it reads
};

}  // namespace tavrik
