// Platform-specific I/O, kept in this one file: POSIX descriptors, or the Windows CRT's.
#include "platform/platform_io.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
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

namespace {

// The directory part of path, its last separator included; empty for a plain name.
std::string directory_of(const std::string& path)
{
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("/\\:");
#else
    const std::size_t cut = path.rfind('/');
#endif
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

int process_id()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

// Tries names for a new file in the directory of path until make(name) takes one that no
// file has; make reports a name that is taken by false with errno EEXIST. The names are
// short, since a long file name leaves no room for more, and differ between processes that
// work in one directory at once, so that they rarely try the same one.
template <class Make>
bool make_beside(const std::string& path, std::string& made, const Make& make)
{
    static std::uint64_t state = static_cast<std::uint64_t>(process_id()) << 32 ^
                                 static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    constexpr int attempts = 100;
    for (int i = 0; i < attempts; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        static constexpr char digits[] = "0123456789abcdef";
        std::string name = directory_of(path) + ".tavrik-";
        for (int shift = 60; shift >= 28; shift -= 4)
            name += digits[(state >> shift) & 0xF];
        if (make(name)) {
            made = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace

bool same_file(const file_status& a, const file_status& b)
{
    const bool same_device = a.device == b.device || !a.device_known || !b.device_known;
    return a.known && b.known && same_device && a.index == b.index;
}

int last_error()
{
    return errno;
}

std::string error_text(int error)
{
    return std::strerror(error);
}

int create_file_beside(const std::string& path, std::string& made)
{
    int file = no_file;
    make_beside(path, made, [&](const std::string& name) {
#ifdef _WIN32
        file = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        do
            file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        while (file < 0 && errno == EINTR);
#endif
        return file >= 0;
    });
    return file >= 0 ? file : no_file;
}

#ifdef _WIN32

namespace {
// The CRT would otherwise turn 0x0A into 0x0D 0x0A behind our back on the standard streams.
const bool binary_streams = [] {
    _setmode(standard_output, _O_BINARY);
    _setmode(standard_error, _O_BINARY);
    return true;
}();
}  // namespace

namespace {

// Win32 calls say why they failed through GetLastError: the reasons a user can act on
// become their errno, the others EIO.
void set_errno_from_system()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: errno = ENOSYS; break;
    default: errno = EIO; break;
    }
}

}  // namespace

int open_input(const std::string& name)
{
    // The system has no such name; standard input is read as every file is, in binary mode.
    if (name == "/dev/stdin") {
        _setmode(0, _O_BINARY);
        return _dup(0);
    }
    return _open(name.c_str(), _O_RDONLY | _O_BINARY);
}

int open_to_replace(const std::string& name)
{
    return _open(name.c_str(), _O_RDONLY | _O_BINARY);
}

int open_output(const std::string& name)
{
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool empty_if_regular(int file)
{
    return !status_of(file).regular || _chsize_s(file, 0) == 0;
}

bool close_output(int file)
{
    return _close(file) == 0;
}

file_status status_of(int file)
{
    file_status status;
    struct _stat64 facts;
    if (_fstat64(file, &facts) != 0)
        return status;
    status.regular = (facts.st_mode & _S_IFMT) == _S_IFREG;
    status.size = static_cast<std::uint64_t>(facts.st_size);
    // The runtime's st_ino is always 0: the volume and the file's id say which file it is.
    // Wine knows no volume for a handle that it inherited from the system beneath it, such
    // as a redirected standard output, and gives it the number 0.
    FILE_ID_INFO info;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info))
        return status;
    std::uint64_t id[2];
    static_assert(sizeof id == sizeof info.FileId.Identifier);
    std::memcpy(id, info.FileId.Identifier, sizeof id);
    status.known = true;
    status.device_known = info.VolumeSerialNumber != 0;
    status.device = info.VolumeSerialNumber;
    status.index = id[0] ^ id[1];  // NTFS ids fill the first half only
    return status;
}

void fail_oversize_writes() {}

// Following links would take the final-path calls of the system; a link is replaced here.
std::string resolve_links(const std::string& name)
{
    return name;
}

// Files here carry no permission bits beyond read-only, which a file being replaced lacks.
bool copy_permissions(int, int)
{
    return true;
}

void start_write_back(int) {}

bool flush_to_disk(int file)
{
    return _commit(file) == 0;
}

bool link_beside(const std::string& path, std::string& made)
{
    return make_beside(path, made, [&](const std::string& name) {
        if (CreateHardLinkA(name.c_str(), path.c_str(), nullptr))
            return true;
        set_errno_from_system();
        return false;
    });
}

bool replace_file(const std::string& from, const std::string& to)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    set_errno_from_system();
    return false;
}

void remove_file(const std::string& name)
{
    _unlink(name.c_str());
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

namespace {

int open_file(const std::string& name, int flags, mode_t mode = 0)
{
    int file;
    do
        file = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    while (file < 0 && errno == EINTR);
    return file < 0 ? no_file : file;
}

}  // namespace

int open_input(const std::string& name)
{
    return open_file(name, O_RDONLY);
}

// O_NONBLOCK changes nothing for the regular file that is read on.
int open_to_replace(const std::string& name)
{
    return open_file(name, O_RDONLY | O_NONBLOCK);
}

int open_output(const std::string& name)
{
    return open_file(name, O_WRONLY | O_CREAT, 0666);
}

bool empty_if_regular(int file)
{
    return !status_of(file).regular || ::ftruncate(file, 0) == 0;
}

// A close interrupted by a signal has closed the file all the same.
bool close_output(int file)
{
    return ::close(file) == 0 || errno == EINTR;
}

file_status status_of(int file)
{
    file_status status;
    struct stat facts;
    if (::fstat(file, &facts) != 0)
        return status;
    status.known = status.device_known = true;
    status.regular = S_ISREG(facts.st_mode);
    status.device = static_cast<std::uint64_t>(facts.st_dev);
    status.index = static_cast<std::uint64_t>(facts.st_ino);
    status.size = facts.st_size > 0 ? static_cast<std::uint64_t>(facts.st_size) : 0;
    return status;
}

void fail_oversize_writes()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string resolve_links(const std::string& name)
{
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr)
        return name;
    std::string path = resolved;
    ::free(resolved);
    return path;
}

bool copy_permissions(int from, int to)
{
    struct stat facts;
    if (::fstat(from, &facts) != 0)
        return false;
    mode_t mode = facts.st_mode & 07777;
    // A new file that cannot keep the owner or the group does not keep the set-user or
    // set-group bit either: it would lend them to another owner.
    if (::fchown(to, facts.st_uid, facts.st_gid) != 0) {
        mode &= ~S_ISUID;
        if (::fchown(to, static_cast<uid_t>(-1), facts.st_gid) != 0)
            mode &= ~S_ISGID;
    }
    return ::fchmod(to, mode) == 0;
}

void start_write_back([[maybe_unused]] int file)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool flush_to_disk(int file)
{
    return ::fsync(file) == 0;
}

bool link_beside(const std::string& path, std::string& made)
{
    return make_beside(path, made, [&](const std::string& name) { return ::link(path.c_str(), name.c_str()) == 0; });
}

bool replace_file(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void remove_file(const std::string& name)
{
    ::unlink(name.c_str());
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
