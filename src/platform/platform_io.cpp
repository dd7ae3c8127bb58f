// Platform-specific I/O, kept in this one file: POSIX descriptors, or the Windows CRT's.
#include "platform/platform_io.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#endif

#ifdef _WIN32
// The MinGW runtime can be built to expand wildcards in the arguments; a file name must
// reach the system as it was typed.
extern "C" {
int _dowildcard = 0;
}
#endif

namespace tavrik::platform {

#ifdef _WIN32

namespace {
// The CRT would otherwise turn 0x0A into 0x0D 0x0A behind our back on the standard streams.
const bool binary_streams = [] {
    _setmode(standard_output, _O_BINARY);
    _setmode(standard_error, _O_BINARY);
    return true;
}();
}  // namespace

int open_input(const std::string& name)
{
    return _open(name.c_str(), _O_RDONLY | _O_BINARY);
}

long read_some(int file, void* buffer, std::size_t size)
{
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _read(file, buffer, chunk);
}

bool write_all(int file, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
        const int written = _write(file, bytes, chunk);
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void close_input(int file)
{
    _close(file);
}

bool seek_input(int file, std::size_t offset)
{
    return _lseeki64(file, static_cast<long long>(offset), SEEK_SET) >= 0;
}

namespace {
const std::atomic<bool> never_gone{false};
}  // namespace

// Files are read here, never mapped.
input_windows::input_windows(int file) : file_(file), gone_(&never_gone) {}
input_windows::~input_windows() = default;
std::size_t input_windows::granularity() { return 65536; }
const char* input_windows::map(std::size_t, std::size_t) { return nullptr; }
void input_windows::unmap() {}
bool input_windows::cut_short() const { return false; }
std::size_t input_windows::size_now() const { return 0; }

#else

int open_input(const std::string& name)
{
    int file;
    do
        file = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    while (file < 0 && errno == EINTR);
    return file < 0 ? no_file : file;
}

long read_some(int file, void* buffer, std::size_t size)
{
    ssize_t got;
    do
        got = ::read(file, buffer, size);
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

bool write_all(int file, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(file, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void close_input(int file)
{
    ::close(file);
}

bool seek_input(int file, std::size_t offset)
{
    return offset <= static_cast<std::size_t>(std::numeric_limits<off_t>::max()) &&
           ::lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

namespace {

// What the SIGBUS handler needs to know of one mapped window. The handler runs on the
// thread that touched the page, so plain atomics are all the locking there is.
struct window_guard {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> gone_page{false};
    std::atomic<bool> taken{false};
};

constexpr int guard_count = 8;
window_guard guards[guard_count];
const std::atomic<bool> never_gone{false};  // for windows that map nothing
std::atomic<std::uintptr_t> page_size{4096};
struct sigaction earlier_bus_action;

// A touched page that the file no longer holds: zeros are mapped over it and the rest of
// its window, and reading goes on; the reader sees the flag. A fault anywhere else is
// handed back to the action there was before.
void on_bus_error(int, siginfo_t* info, void*)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (window_guard& guard : guards) {
        const std::uintptr_t begin = guard.begin.load();
        const std::uintptr_t end = guard.end.load();
        if (begin <= at && at < end) {
            const std::uintptr_t page = at & ~(page_size.load() - 1);
            void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) {
                guard.gone_page.store(true);
                return;
            }
        }
    }
    ::sigaction(SIGBUS, &earlier_bus_action, nullptr);  // the fault repeats on return
}

bool guard_bus_errors()
{
    page_size.store(input_windows::granularity());
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &earlier_bus_action) == 0;
}

}  // namespace

input_windows::input_windows(int file) : file_(file), gone_(&never_gone)
{
    struct stat status;
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<std::uintmax_t>(status.st_size) > std::numeric_limits<std::size_t>::max())
        return;
    if (::lseek(file, 0, SEEK_CUR) != 0)  // windows start at the file's start, as reads would
        return;
    static const bool guarded = guard_bus_errors();
    if (!guarded)
        return;
    for (int i = 0; i < guard_count; ++i) {
        bool free = false;
        if (guards[i].taken.compare_exchange_strong(free, true)) {
            guards[i].gone_page.store(false);
            slot_ = i;
            gone_ = &guards[i].gone_page;
            file_size_ = static_cast<std::size_t>(status.st_size);
            return;
        }
    }
}

input_windows::~input_windows()
{
    unmap();
    if (slot_ >= 0)
        guards[slot_].taken.store(false);
}

std::size_t input_windows::granularity()
{
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

const char* input_windows::map(std::size_t offset, std::size_t size)
{
    unmap();
    if (slot_ < 0 || size == 0 || offset > static_cast<std::size_t>(std::numeric_limits<off_t>::max()))
        return nullptr;
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;  // one call fills the page tables instead of a fault per page
#endif
    void* at = ::mmap(nullptr, size, PROT_READ, flags, file_, static_cast<off_t>(offset));
    if (at == MAP_FAILED)
        return nullptr;
    window_ = static_cast<char*>(at);
    window_size_ = size;
    guards[slot_].end.store(reinterpret_cast<std::uintptr_t>(window_) + size);
    guards[slot_].begin.store(reinterpret_cast<std::uintptr_t>(window_));
    mapped_end_ = std::max(mapped_end_, offset + size);
    return window_;
}

void input_windows::unmap()
{
    if (window_ == nullptr)
        return;
    guards[slot_].begin.store(0);
    guards[slot_].end.store(0);
    ::munmap(window_, window_size_);
    window_ = nullptr;
}

bool input_windows::cut_short() const
{
    if (slot_ < 0)
        return false;
    return guards[slot_].gone_page.load() || size_now() < mapped_end_;
}

std::size_t input_windows::size_now() const
{
    struct stat status;
    if (::fstat(file_, &status) != 0 || status.st_size < 0)
        return 0;
    return static_cast<std::uintmax_t>(status.st_size) > std::numeric_limits<std::size_t>::max()
               ? std::numeric_limits<std::size_t>::max()
               : static_cast<std::size_t>(status.st_size);
}

#endif

}  // namespace tavrik::platform
