// Platform-specific I/O, kept in this one file: POSIX descriptors, or the Windows CRT's.
#include "front/platform_io.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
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

#endif

}  // namespace tavrik::platform
