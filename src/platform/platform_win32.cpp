// Windows: the C runtime's own text mode does the line-end translations, and
// paths go to the runtime as given, in the process's ANSI code page.
#include "platform/platform.h"

#include "byte_class.h"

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

// Writes through a standard stream in text mode, leaving the host's mode as it was.
bool write_standard(std::FILE *stream, const char *data, std::size_t size)
{
    std::fflush(stream);
    int fd = _fileno(stream);
    int previous = fd >= 0 ? _setmode(fd, _O_TEXT) : -1;
    bool ok = write_stream(stream, data, size);
    if (previous != -1 && previous != _O_TEXT)
        _setmode(fd, previous);
    return ok;
}

// Creates a new file next to the target, opened for text-mode writing; it is
// created exclusively so that no existing file is ever written over.
std::FILE *create_temporary(const std::string &target, std::string &temporary)
{
    std::string prefix = target.substr(0, directory_prefix_length(target)) + ".sjpp-" +
                         std::to_string(::GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = prefix + std::to_string(attempt) + ".tmp";
        int fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            std::FILE *stream = _fdopen(fd, "w");
            if (!stream) {
                _close(fd);
                std::remove(temporary.c_str());
            }
            return stream;
        }
        if (errno != EEXIST)
            return nullptr;
    }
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

write_status write_text_file(const char *path, const char *data, std::size_t size)
{
    std::string target(path);
    if (target.empty() || ends_in_separator(target))
        return write_status::cannot_open;
    file_kind kind = query_file_kind(path);
    if (kind == file_kind::directory)
        return write_status::cannot_open;

    if (kind == file_kind::other || (kind == file_kind::missing && is_device(path))) {
        // A device is written straight through, never replaced.
        std::FILE *stream = std::fopen(path, "w");
        if (!stream)
            return write_status::cannot_open;
        bool ok = write_stream(stream, data, size);
        ok = std::fclose(stream) == 0 && ok;
        return ok ? write_status::ok : write_status::cannot_write;
    }

    // A complete new file in the same directory replaces the target.
    std::string temporary;
    std::FILE *stream = create_temporary(target, temporary);
    if (!stream)
        return write_status::cannot_open;
    bool ok = write_stream(stream, data, size);
    ok = std::fclose(stream) == 0 && ok;
    ok = ok && ::MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) {
        std::remove(temporary.c_str());
        return write_status::cannot_write;
    }
    return write_status::ok;
}

bool write_text_stdout(const char *data, std::size_t size) { return write_standard(stdout, data, size); }

void write_text_stderr(const char *data, std::size_t size) { write_standard(stderr, data, size); }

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
