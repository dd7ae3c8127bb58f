// The writing thread of the output.
#include "front/background_writer.h"

#include "front/platform_io.h"

namespace tavrik {

background_writer::background_writer(int file) : file_(file), thread_([this] { write_pieces(); }) {}

background_writer::~background_writer()
{
    {
        std::unique_lock<std::mutex> hold(lock_);
        // The piece being written still uses the caller's buffer, so closing waits for busy_ to
        // clear; the join then ends the thread before the fields it reads are destroyed.
        changed_.wait(hold, [this] { return !busy_; });
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void background_writer::start(const void* data, std::size_t size)
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        data_ = data;
        size_ = size;
        busy_ = true;
    }
    changed_.notify_all();
}

bool background_writer::wait()
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !busy_; });
    return !failed_;
}

void background_writer::write_pieces()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return busy_ || closing_; });
        // A piece handed over goes before closing: the thread leaves only when closing_ alone
        // ended the wait.
        if (!busy_)
            return;
        const void* data = data_;
        const std::size_t size = size_;
        const bool skip = failed_;  // after a failed write nothing more is written
        // The write runs unlocked on the local copies; busy_ stays true meanwhile, which holds
        // back wait() and the destructor until the result is in failed_.
        hold.unlock();
        const bool written = skip || platform::write_all(file_, data, size);
        hold.lock();
        failed_ = failed_ || !written;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace tavrik
