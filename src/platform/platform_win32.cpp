// Windows: the C runtime's own text mode reads text files and writes standard
// error; the output comes with its CR LF already made and is written as
// given. Paths go to the runtime as given, in the process's ANSI code page.
#include "platform/output_file_platform.h"

#include "byte_class.h"
#include "driver/test_switches.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <windows.h>

#include <cpuid.h>

// Windows has no unnamed files: the replacement is named from the start.
bool platform_unnamed_output_files = false;

namespace {

file_kind kind_of(const struct _stat64 &st)
{
    if ((st.st_mode & _S_IFMT) == _S_IFDIR)
        return file_kind::directory;
    return (st.st_mode & _S_IFMT) == _S_IFREG ? file_kind::regular : file_kind::other;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Length of the directory part of path, separator included: up to the last
// separator character (a 0x5C trail byte is not one), or the drive of "C:name".
std::size_t directory_prefix_length(const std::string &path)
{
    std::size_t prefix = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    for (std::size_t i = 0; i < path.size();) {
        std::size_t length = cp932_char_length(path.data(), i, path.size());
        if (length == 1 && is_separator(path[i]))
            prefix = i + 1;
        i += length;
    }
    return prefix;
}

bool ends_in_separator(const std::string &path)
{
    return !path.empty() && directory_prefix_length(path) == path.size();
}

// A name _stat does not know may still be a device (NUL, CON, COM1): those
// open as handles that are not disk files. The console opens only with an
// access right, so write access is asked for; nothing is created or truncated.
bool is_device(const char *path)
{
    HANDLE handle = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool device = ::GetFileType(handle) != FILE_TYPE_DISK;
    ::CloseHandle(handle);
    return device;
}

bool write_stream(std::FILE *stream, const char *data, std::size_t size)
{
    return std::fwrite(data, 1, size, stream) == size && std::fflush(stream) == 0;
}

// Writes through a standard stream in the given mode (_O_TEXT: LF becomes
// CR LF; _O_BINARY: as given), leaving the host's mode as it was.
bool write_standard(std::FILE *stream, const char *data, std::size_t size, int mode)
{
    std::fflush(stream);
    int fd = _fileno(stream);
    int previous = fd >= 0 ? _setmode(fd, mode) : -1;
    bool ok = write_stream(stream, data, size);
    if (previous != -1 && previous != mode)
        _setmode(fd, previous);
    return ok;
}

// Creates a new file next to the target, opened for writing bytes as given;
// it is created exclusively so that no existing file is ever written over.
std::FILE *create_temporary(const std::string &target, std::string &temporary)
{
    std::string prefix = target.substr(0, directory_prefix_length(target)) + ".sjpp-" +
                         std::to_string(::GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = prefix + std::to_string(attempt) + ".tmp";
        int fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            std::FILE *stream = _fdopen(fd, "wb");
            if (!stream) {
                _close(fd);
                std::remove(temporary.c_str());
                temporary.clear();
            }
            return stream;
        }
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return nullptr;
}

// Memory for the bytes of a file; std::bad_alloc when there is none.
char *allocate_block(std::size_t size)
{
    char *block = static_cast<char *>(std::malloc(size));
    if (!block)
        throw std::bad_alloc();
    return block;
}

}  // namespace

file_kind query_file_kind(const char *path)
{
    struct _stat64 st;
    if (_stat64(path, &st) != 0)
        return file_kind::missing;
    return kind_of(st);
}

std::string file_system_path(const char *path) { return path; }

std::size_t drive_prefix_length(std::string_view path)
{
    bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// Whether both paths name one existing entry (the same file reached by two names).
static bool same_existing_file(const char *a, const char *b)
{
    // A file's volume and index tell it apart, whatever name reached it.
    auto identify = [](const char *path, BY_HANDLE_FILE_INFORMATION &info) {
        HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION first, second;
    return identify(a, first) && identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool read_text_file(const char *path, file_text &text)
{
    text = file_text{};
    // The status comes first: opening a device or a pipe could wait forever.
    if (query_file_kind(path) != file_kind::regular)
        return false;
    std::FILE *stream = std::fopen(path, "r");
    if (!stream)
        return false;
    // Closed however this is left: the memory for the text may run out.
    struct closer {
        std::FILE *stream;
        ~closer() { std::fclose(stream); }
    } close_at_end{stream};
    // The entry may have been replaced since the status query.
    struct _stat64 st;
    if (_fstat64(_fileno(stream), &st) != 0 || kind_of(st) != file_kind::regular)
        return false;
    // Text mode delivers at most the size on disk, unless the file grows meanwhile.
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    std::unique_ptr<char[], free_block> block(allocate_block(capacity));
    std::size_t size = 0;
    for (;;) {
        char probe[4096];
        bool full = size + 1 == capacity;  // then only a probe tells whether more follows
        std::size_t n = full ? std::fread(probe, 1, sizeof probe, stream)
                             : std::fread(block.get() + size, 1, capacity - 1 - size, stream);
        if (n == 0)
            break;
        if (full) {
            capacity = 2 * capacity + sizeof probe;
            std::unique_ptr<char[], free_block> larger(allocate_block(capacity));
            std::memcpy(larger.get(), block.get(), size);
            std::memcpy(larger.get() + size, probe, n);
            block = std::move(larger);
        }
        size += n;
    }
    if (std::ferror(stream))
        return false;
    block[size] = '\0';
    text.bytes = std::move(block);
    text.size = size;
    text.text_mode_applied = true;
    return true;
}

namespace {

// The open output: the new file beside the target (temporary names it), or a
// device written straight through.
class stream_output : public open_output {
public:
    ~stream_output() override
    {
        if (stream)
            std::fclose(stream);
        if (!temporary.empty())
            std::remove(temporary.c_str());
    }
    bool write(const char *data, std::size_t size) override { return write_stream(stream, data, size); }
    bool commit() override
    {
        std::FILE *closing = stream;
        stream = nullptr;
        if (std::fclose(closing) != 0)
            return false;
        if (temporary.empty())
            return true;  // a device
        if (::MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0)
            return false;
        temporary.clear();
        return true;
    }

    std::FILE *stream = nullptr;
    std::string target, temporary;
};

}  // namespace

output_route follow_output_path(const char *path)
{
    using way = output_route::way;
    output_route route;
    route.path = path;
    if (route.path.empty() || ends_in_separator(route.path))
        return route;
    file_kind kind = query_file_kind(path);
    if (kind == file_kind::directory)
        return route;
    if (kind == file_kind::other || (kind == file_kind::missing && is_device(path)))
        route.how = way::write_through;
    else
        route.how = kind == file_kind::regular ? way::replace : way::create;
    return route;
}

bool ends_in_device_directory(const output_route &) { return false; }

bool same_route_end(const output_route &a, const output_route &b)
{
    bool first_exists = query_file_kind(a.path.c_str()) != file_kind::missing;
    bool second_exists = query_file_kind(b.path.c_str()) != file_kind::missing;
    if (first_exists || second_exists)
        return first_exists && second_exists && same_existing_file(a.path.c_str(), b.path.c_str());
    std::size_t first_prefix = directory_prefix_length(a.path), second_prefix = directory_prefix_length(b.path);
    auto directory = [](const std::string &path, std::size_t prefix) {
        return prefix == 0 ? std::string(".") : path.substr(0, prefix);
    };
    return a.path.substr(first_prefix) == b.path.substr(second_prefix) &&
           same_existing_file(directory(a.path, first_prefix).c_str(), directory(b.path, second_prefix).c_str());
}

std::unique_ptr<open_output> open_straight_through(const output_route &route)
{
    auto output = std::make_unique<stream_output>();
    output->target = route.path;
    output->stream = std::fopen(route.path.c_str(), "wb");
    if (!output->stream)
        return nullptr;
    return output;
}

// The path is followed anew: a device is known by its name alone.
std::unique_ptr<open_output> open_found_device(const output_route &) { return nullptr; }

std::unique_ptr<open_output> create_replacement(const output_route &route)
{
    auto output = std::make_unique<stream_output>();
    output->target = route.path;
    output->stream = create_temporary(route.path, output->temporary);
    if (!output->stream)
        return nullptr;
    return output;
}

bool write_stdout(const char *data, std::size_t size) { return write_standard(stdout, data, size, _O_BINARY); }

void write_text_stderr(const char *data, std::size_t size) { write_standard(stderr, data, size, _O_TEXT); }

void write_stderr_at_once(const char *data, std::size_t size)
{
    // The handle itself: the C runtime's stream and its text mode are
    // another call's to use.
    int saved = errno;
    DWORD last_error = ::GetLastError();
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), data, static_cast<DWORD>(size), &written, nullptr);
    ::SetLastError(last_error);
    errno = saved;
}

// Large pages on Windows need a privilege that a preprocessor should not ask
// for, so blocks keep the ordinary pages.
void advise_huge_pages(void *, std::size_t) {}

// Pages are kept: a read-only block has no cheap way back on Windows that
// leaves it allocated and reading as zeros.
void release_pages(void *, std::size_t) {}

bool processor_has_avx2()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_POPCNT) || !(ecx & bit_OSXSAVE) || !(ecx & bit_AVX))
        return false;
    unsigned saved_low, saved_high;  // XGETBV 0: the register state the system saves
    __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
    if ((saved_low & 6) != 6)  // SSE and AVX state
        return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2);
}
