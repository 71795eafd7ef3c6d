// POSIX: writing without signals, and the standard streams. The runtime has
// no text mode, so standard error's line ends are translated here (the
// output comes translated).
#include "platform/platform.h"
#include "platform/platform_posix.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

quiet_writes::quiet_writes(bool signals_possible) : active(signals_possible)
{
    sigemptyset(&blocked_here);
    if (!active)
        return;
    sigset_t both, previous;
    sigemptyset(&both);
    sigaddset(&both, SIGPIPE);
    sigaddset(&both, SIGXFSZ);
    if (::pthread_sigmask(SIG_BLOCK, &both, &previous) != 0)
        return;
    for (int signal : {SIGPIPE, SIGXFSZ})
        if (!sigismember(&previous, signal))
            sigaddset(&blocked_here, signal);
}

quiet_writes::~quiet_writes()
{
    if (active)
        ::pthread_sigmask(SIG_UNBLOCK, &blocked_here, nullptr);
}

bool writes_to_may_signal(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) != 0 || may_raise_write_signals(st.st_mode);
}

void quiet_writes::failed(const sigset_t &pending_before)
{
    int error = errno;
    if (error == EPIPE)
        take_back(SIGPIPE, pending_before);
    else if (error == EFBIG)
        take_back(SIGXFSZ, pending_before);
    errno = error;
}

void quiet_writes::take_back(int signal, const sigset_t &pending_before)
{
    sigset_t now;
    if (!sigismember(&blocked_here, signal) || sigismember(&pending_before, signal) || sigpending(&now) != 0 ||
        !sigismember(&now, signal))
        return;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const struct timespec no_wait = {0, 0};
    while (::sigtimedwait(&one, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
}

bool write_all(quiet_writes &quiet, int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = 0;
        bool ok = quiet.run([&] {
            do
                n = ::write(fd, data, size);
            while (n < 0 && errno == EINTR);
            if (n == 0)
                errno = ENOSPC;  // a write that takes nothing will not take more
            return n > 0;
        });
        if (!ok)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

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

bool write_stream(std::FILE *stream, const char *data, std::size_t size, bool translate)
{
    // A stream without a descriptor of its own may write anywhere.
    int fd = ::fileno(stream);
    quiet_writes quiet(fd < 0 || writes_to_may_signal(fd));
    // The host's own pending bytes go first; then the bytes go straight to
    // the stream's descriptor, where it has one, so that the stream need not
    // set up a buffer of its own for them.
    bool ok = quiet.run([&] { return std::fflush(stream) == 0; });
    auto put = [&](const char *chunk, std::size_t n) {
        if (fd >= 0)
            return write_all(quiet, fd, chunk, n);
        return quiet.run([&] { return std::fwrite(chunk, 1, n, stream) == n && std::fflush(stream) == 0; });
    };
    return (translate ? write_translated(data, size, put) : size == 0 || put(data, size)) && ok;
}

}  // namespace

bool write_stdout(const char *data, std::size_t size) { return write_stream(stdout, data, size, false); }

void write_text_stderr(const char *data, std::size_t size) { write_stream(stderr, data, size, true); }

void write_stderr_at_once(const char *data, std::size_t size)
{
    int saved = errno;
    {
        quiet_writes quiet;
        quiet.run([&] { return ::write(2, data, size) >= 0; });
    }
    errno = saved;
}
