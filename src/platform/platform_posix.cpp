// POSIX: no text mode in the C runtime, so the translations are done here,
// and backslash characters become '/' where a path meets the file system.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A backslash character (not the second byte of a code page 932 character) is a separator.
std::string native_path(const char *path)
{
    std::string native(path);
    for (std::size_t i = 0; i < native.size();) {
        std::size_t length = cp932_char_length(native.data(), i, native.size());
        if (length == 1 && native[i] == '\\')
            native[i] = '/';
        i += length;
    }
    return native;
}

// Text-mode reading of raw bytes, in place: CR LF -> LF, 0x1A ends the text.
void translate_read(std::string &text)
{
    std::size_t end = text.find('\x1A');
    if (end != std::string::npos)
        text.resize(end);
    std::size_t out = 0, i = 0;
    while (i < text.size()) {
        const void *cr = std::memchr(text.data() + i, '\r', text.size() - i);
        std::size_t stop = cr ? static_cast<std::size_t>(static_cast<const char *>(cr) - text.data()) : text.size();
        std::memmove(&text[out], text.data() + i, stop - i);
        out += stop - i;
        i = stop;
        if (i < text.size()) {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;  // the CR of a CR LF goes
            else
                text[out++] = text[i++];
        }
    }
    text.resize(out);
}

// Text-mode writing: LF -> CR LF, through a bounded buffer.
template <typename Sink>
bool write_translated(const char *data, std::size_t size, Sink sink)
{
    // On the stack: standard error must stay writable when memory has run out.
    const std::size_t chunk_size = 1 << 16;
    char chunk[chunk_size + 2];
    std::size_t used = 0;
    auto next_lf = [&](std::size_t from) {
        const void *lf = std::memchr(data + from, '\n', size - from);
        return lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - data) : size;
    };
    std::size_t line_end = size ? next_lf(0) : 0;  // the next LF at or after i, or size
    for (std::size_t i = 0; i < size;) {
        if (used >= chunk_size) {
            if (!sink(chunk, used))
                return false;
            used = 0;
        }
        if (line_end < i)
            line_end = next_lf(i);
        std::size_t n = std::min(line_end - i, chunk_size - used);
        std::memcpy(chunk + used, data + i, n);
        used += n;
        i += n;
        if (i == line_end && i < size) {
            chunk[used++] = '\r';
            chunk[used++] = '\n';
            ++i;
        }
    }
    return used == 0 || sink(chunk, used);
}

bool write_all(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_translated_to(int fd, const char *data, std::size_t size)
{
    return write_translated(data, size, [fd](const char *chunk, std::size_t n) { return write_all(fd, chunk, n); });
}

bool write_stream(std::FILE *stream, const char *data, std::size_t size)
{
    bool ok = write_translated(data, size, [stream](const char *chunk, std::size_t n) {
        return std::fwrite(chunk, 1, n, stream) == n;
    });
    return std::fflush(stream) == 0 && ok;
}

std::string directory_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t creation_mode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

file_kind query_file_kind(const char *path)
{
    struct stat st;
    if (::stat(native_path(path).c_str(), &st) != 0)
        return file_kind::missing;
    if (S_ISDIR(st.st_mode))
        return file_kind::directory;
    return S_ISREG(st.st_mode) ? file_kind::regular : file_kind::other;
}

bool read_text_file(const char *path, std::string &text)
{
    text.clear();
    // Non-blocking, so that opening a FIFO never waits for a writer.
    int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Closed however this is left: the text's storage may fail to grow.
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } close_at_end{fd};
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        text.reserve(static_cast<std::size_t>(st.st_size));
        char block[65536];
        for (;;) {
            ssize_t n = ::read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            text.append(block, static_cast<std::size_t>(n));
        }
    }
    if (!ok) {
        text.clear();
        return false;
    }
    translate_read(text);
    return true;
}

write_status write_text_file(const char *path, const char *data, std::size_t size)
{
    std::string target = native_path(path);
    if (target.empty())
        return write_status::cannot_open;
    struct stat st;
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return write_status::cannot_open;

    if (exists && !S_ISREG(st.st_mode)) {
        // A device or FIFO is written straight through, never replaced.
        int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return write_status::cannot_open;
        bool ok = write_translated_to(fd, data, size);
        ok = (::close(fd) == 0) && ok;
        return ok ? write_status::ok : write_status::cannot_write;
    }

    // A complete new file in the same directory replaces the target by rename.
    std::string temporary = directory_of(target) + "/.sjpp-XXXXXX";
    int fd = ::mkstemp(&temporary[0]);
    if (fd < 0)
        return write_status::cannot_open;
    mode_t mode = exists ? (st.st_mode & 07777) : creation_mode();
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && write_translated_to(fd, data, size);
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return write_status::cannot_write;
    }
    return write_status::ok;
}

bool write_text_stdout(const char *data, std::size_t size) { return write_stream(stdout, data, size); }

void write_text_stderr(const char *data, std::size_t size) { write_stream(stderr, data, size); }
