// POSIX: no text mode in the C runtime, so files are read as stored (the
// source applies the reading rules as it converts), standard error's line
// ends are translated here (the output comes translated), and backslash
// characters become '/' where a path meets the file system.
#include "platform/platform.h"

#include "byte_class.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#ifdef __clang__
#define _Bool bool  // the header is written in C, whose name for bool clang's C++ does not take
#endif
#include <sys/platform/x86.h>
#undef _Bool
#define RUNTIME_KNOWS_X86_FEATURES 1
#endif

bool platform_unnamed_output_files = true;

namespace {

// The size of the pages the huge-page advice asks for.
constexpr std::size_t huge_page = std::size_t(2) << 20;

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

// SIGPIPE (a closed pipe or socket) and SIGXFSZ (the file-size limit) end a
// process by default, and a failed write raises them. While sjpp writes,
// both are blocked on the calling thread, unless the host blocks them
// already (then they are left alone: the host has its own plan); a write
// that fails with EPIPE or EFBIG takes back the one signal it raised, if
// that signal was not pending before; then the mask is restored. The failed
// write is reported like any other. Nothing process-wide is changed.
class quiet_writes {
public:
    quiet_writes()
    {
        sigset_t both, previous;
        sigemptyset(&both);
        sigaddset(&both, SIGPIPE);
        sigaddset(&both, SIGXFSZ);
        sigemptyset(&blocked_here);
        if (::pthread_sigmask(SIG_BLOCK, &both, &previous) != 0)
            return;
        for (int signal : {SIGPIPE, SIGXFSZ})
            if (!sigismember(&previous, signal))
                sigaddset(&blocked_here, signal);
    }
    ~quiet_writes() { ::pthread_sigmask(SIG_UNBLOCK, &blocked_here, nullptr); }
    quiet_writes(const quiet_writes &) = delete;
    quiet_writes &operator=(const quiet_writes &) = delete;

    // Runs one write, which returns false on failure with errno set.
    template <typename Write>
    bool run(Write write)
    {
        sigset_t before;
        sigpending(&before);
        if (write())
            return true;
        int error = errno;
        if (error == EPIPE)
            take_back(SIGPIPE, before);
        else if (error == EFBIG)
            take_back(SIGXFSZ, before);
        errno = error;
        return false;
    }

private:
    void take_back(int signal, const sigset_t &pending_before)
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

    sigset_t blocked_here;  // what this object blocked and will unblock
};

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

bool write_stream(std::FILE *stream, const char *data, std::size_t size, bool translate)
{
    quiet_writes quiet;
    // The host's own pending bytes go first; then the bytes go straight to
    // the stream's descriptor, where it has one, so that the stream need not
    // set up a buffer of its own for them.
    bool ok = quiet.run([&] { return std::fflush(stream) == 0; });
    int fd = ::fileno(stream);
    auto put = [&](const char *chunk, std::size_t n) {
        if (fd >= 0)
            return write_all(quiet, fd, chunk, n);
        return quiet.run([&] { return std::fwrite(chunk, 1, n, stream) == n && std::fflush(stream) == 0; });
    };
    return (translate ? write_translated(data, size, put) : size == 0 || put(data, size)) && ok;
}

std::string directory_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether an entry lies under /proc, judged on its canonical path: its
// directory resolved, then its own name appended (a link there is not
// followed). /dev/fd/1 lies there: /dev/fd is a link to /proc/self/fd.
bool lies_under_proc(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    bool whole = name.empty() || name == "." || name == "..";  // a directory: resolved all through
    std::unique_ptr<char[], free_block> resolved(::realpath((whole ? path : directory_of(path)).c_str(), nullptr));
    if (!resolved)
        return false;
    std::string canonical = resolved.get();
    if (!whole)
        canonical += (canonical == "/" ? "" : "/") + name;
    return canonical == "/proc" || canonical.compare(0, 6, "/proc/") == 0;
}

// The text of a symbolic link; false when it cannot be read.
bool read_link(const std::string &path, std::string &text)
{
    for (std::size_t size = 256;; size *= 2) {
        text.resize(size);
        ssize_t n = ::readlink(path.c_str(), &text[0], size);
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < size) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
    }
}

// The most symbolic links followed from an output path: Linux's own limit.
constexpr int most_output_links = 40;

// What an output path comes to once its symbolic links are followed.
struct output_target {
    enum class way {
        replace,        // a regular file, replaced by a new file beside it
        create,         // a missing file, created in its directory
        write_through,  // a device or FIFO, opened and truncated
        append,         // under /proc (a standard stream through /proc/self/fd):
                        // opened for appending, so one redirected with >>
                        // keeps what it had
        refuse,         // a directory, a loop, too many links
    } how;
    std::string path;         // the end of the chain, or its first step under /proc
    struct stat status = {};  // that of a regular file
};

// Follows the symbolic links from path one by one, a relative one from the
// directory of the link itself, so that the links stay as they are and only
// the entry they lead to is written.
output_target follow_output_path(std::string step)
{
    using way = output_target::way;
    for (int links = 0;; ++links) {
        bool proc = lies_under_proc(step);
        struct stat st;
        if (::lstat(step.c_str(), &st) != 0)
            return {proc ? way::refuse : way::create, step};  // nothing can be created under /proc
        if (S_ISDIR(st.st_mode))
            return {way::refuse, step};
        if (proc)
            return {way::append, step};  // the kernel follows what links are left
        if (S_ISREG(st.st_mode))
            return {way::replace, step, st};
        if (!S_ISLNK(st.st_mode))
            return {way::write_through, step};
        std::string link;
        if (links == most_output_links || !read_link(step, link))
            return {way::refuse, step};
        if (link.empty() || link[0] != '/') {
            std::string directory = directory_of(step);
            link = (directory == "/" ? "/" : directory + "/") + link;
        }
        step = std::move(link);
    }
}

// A name for a new file beside the target; attempt tells the tries apart.
std::string temporary_name(const std::string &directory, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long bits = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^
                              (static_cast<unsigned long long>(::getpid()) << 8) ^ counter++ ^
                              (static_cast<unsigned long long>(attempt) << 40);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = directory + "/.sjpp-";
    for (int i = 0; i < 8; ++i, bits /= 62)
        name += letters[bits % 62];
    return name;
}

constexpr unsigned name_attempts = 100;

// The new text of an output file, written beside the target and put in its
// place only when complete. Where the system offers it the file has no name
// until then (O_TMPFILE, linked in through /proc/self/fd), so a process
// killed while writing leaves nothing; elsewhere it is a named file from the
// start. A new target gets the mode a plain creation would give (0666 less
// the umask, applied by the kernel); an existing one keeps its mode.
class replacement_file {
public:
    replacement_file(const std::string &target_, const struct stat *existing) : target(target_)
    {
        directory = directory_of(target);
        if (existing)
            kept_mode = existing->st_mode & 07777;
    }
    ~replacement_file() { discard(); }
    replacement_file(const replacement_file &) = delete;
    replacement_file &operator=(const replacement_file &) = delete;

    // Creates the file; false when it cannot be created.
    bool create()
    {
        if (platform_unnamed_output_files && create_unnamed())
            return true;
        return create_named();
    }

    int descriptor() const { return fd; }

    // Puts the complete file in the target's place; false when that fails.
    bool commit()
    {
        if (!unnamed_link.empty() && !link_in())
            return false;
        int closing = fd;
        fd = -1;
        if (::close(closing) != 0)
            return false;
        if (::rename(name.c_str(), target.c_str()) != 0)
            return false;
        name.clear();
        return true;
    }

private:
    bool create_unnamed()
    {
        fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kept_mode ? 0600 : 0666);
        if (fd < 0)
            return false;
        // The link is made through the descriptor's entry under /proc; without
        // one that names this very file, the file could never get a name.
        unnamed_link = "/proc/self/fd/" + std::to_string(fd);
        struct stat through_proc, own;
        if (::stat(unnamed_link.c_str(), &through_proc) != 0 || ::fstat(fd, &own) != 0 ||
            through_proc.st_dev != own.st_dev || through_proc.st_ino != own.st_ino || !apply_kept_mode()) {
            discard();
            return false;
        }
        return true;
    }

    bool create_named()
    {
        for (unsigned attempt = 0; attempt < name_attempts; ++attempt) {
            name = temporary_name(directory, attempt);
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept_mode ? 0600 : 0666);
            if (fd >= 0)
                break;
            name.clear();
            if (errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;
        if (!apply_kept_mode()) {
            discard();
            return false;
        }
        return true;
    }

    bool apply_kept_mode() { return !kept_mode || ::fchmod(fd, *kept_mode) == 0; }

    // Gives the unnamed file a temporary name beside the target.
    bool link_in()
    {
        for (unsigned attempt = 0; attempt < name_attempts; ++attempt) {
            // The name is kept before the link exists, so that it is removed
            // however this is left.
            name = temporary_name(directory, attempt);
            if (::linkat(AT_FDCWD, unnamed_link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                unnamed_link.clear();
                return true;
            }
            name.clear();
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!name.empty())
            ::unlink(name.c_str());
        name.clear();
        unnamed_link.clear();
    }

    std::string target, directory;
    std::optional<mode_t> kept_mode;
    int fd = -1;
    std::string name;          // the file's temporary name, once it has one
    std::string unnamed_link;  // the way to link the unnamed file in
};

// Memory for the bytes of a file; std::bad_alloc when there is none. A
// large block asks for huge pages, so that reading a big file into it takes
// a fault for every 2 MiB instead of one for every page.
class file_block {
public:
    explicit file_block(std::size_t size) : block(allocate(size))
    {
        if (!block)
            throw std::bad_alloc();
    }
    char *data() { return block.get(); }
    std::unique_ptr<char[], free_block> release() { return std::move(block); }

private:
    static char *allocate(std::size_t size)
    {
#ifdef MADV_HUGEPAGE
        if (size >= 2 * huge_page && size <= SIZE_MAX - huge_page) {
            std::size_t rounded = (size + huge_page - 1) / huge_page * huge_page;
            void *aligned = std::aligned_alloc(huge_page, rounded);
            if (aligned)
                advise_huge_pages(aligned, rounded);
            return static_cast<char *>(aligned);
        }
#endif
        return static_cast<char *>(std::malloc(size));
    }

    std::unique_ptr<char[], free_block> block;
};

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

std::string file_system_path(const char *path) { return native_path(path); }

bool same_existing_file(const char *a, const char *b)
{
    struct stat first, second;
    return ::stat(native_path(a).c_str(), &first) == 0 && ::stat(native_path(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool read_text_file(const char *path, file_text &text)
{
    text = file_text{};
    // Non-blocking, so that opening a FIFO never waits for a writer.
    int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Closed however this is left: the memory for the text may run out.
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } close_at_end{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Room for the size the status gives; the file may still turn out longer.
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    file_block block(capacity);
    std::size_t size = 0;
    for (;;) {
        char probe[4096];
        bool full = size + 1 == capacity;  // then only a probe tells whether more follows
        ssize_t n = full ? ::read(fd, probe, sizeof probe) : ::read(fd, block.data() + size, capacity - 1 - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (full) {
            capacity = 2 * capacity + sizeof probe;
            file_block larger(capacity);
            std::memcpy(larger.data(), block.data(), size);
            std::memcpy(larger.data() + size, probe, static_cast<std::size_t>(n));
            block = std::move(larger);
        }
        size += static_cast<std::size_t>(n);
    }
    block.data()[size] = '\0';
    text.bytes = block.release();
    text.size = size;
    text.text_mode_applied = false;
    return true;
}

struct output_file::state {
    int device = -1;  // a device or FIFO, written straight through
    std::optional<replacement_file> replacement;

    ~state()
    {
        if (device >= 0)
            ::close(device);
    }
    int descriptor() const { return device >= 0 ? device : replacement->descriptor(); }
};

output_file::output_file() = default;
output_file::~output_file() = default;

output_file::open_result output_file::open_path(const char *path, bool devices)
{
    using result = open_result;
    using way = output_target::way;
    open_file.reset();
    std::string given = native_path(path);
    if (given.empty())
        return result::cannot_open;
    output_target target = follow_output_path(given);
    if (target.how == way::refuse)
        return result::cannot_open;
    bool straight = target.how == way::write_through || target.how == way::append;
    if (straight && !devices)
        return result::not_a_file;
    auto opening = std::make_unique<state>();
    if (straight) {
        int keep_or_empty = target.how == way::append ? O_APPEND : O_TRUNC;
        opening->device = ::open(target.path.c_str(), O_WRONLY | keep_or_empty | O_CLOEXEC);
        if (opening->device < 0)
            return result::cannot_open;
    } else {
        opening->replacement.emplace(target.path, target.how == way::replace ? &target.status : nullptr);
        if (!opening->replacement->create())
            return result::cannot_open;
    }
    open_file = std::move(opening);
    return result::opened;
}

output_file::open_result output_file::open_replacement(const char *path) { return open_path(path, false); }

output_file::open_result output_file::open(const char *path) { return open_path(path, true); }

bool output_file::write(const char *data, std::size_t size)
{
    quiet_writes quiet;
    return open_file && write_all(quiet, open_file->descriptor(), data, size);
}

bool output_file::commit()
{
    std::unique_ptr<state> closing = std::move(open_file);
    if (!closing)
        return false;
    if (closing->replacement)
        return closing->replacement->commit();
    int device = closing->device;
    closing->device = -1;
    return ::close(device) == 0;
}

void output_file::discard() { open_file.reset(); }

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

void advise_huge_pages(void *start, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t first = (begin + huge_page - 1) & ~std::uintptr_t{huge_page - 1};
    std::uintptr_t end = (begin + size) & ~std::uintptr_t{huge_page - 1};
    if (end > first)
        ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);  // only advice: failing costs nothing
#else
    (void)start;
    (void)size;
#endif
}

bool processor_has_avx2()
{
#ifdef RUNTIME_KNOWS_X86_FEATURES
    return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT);  // active: the system saves the registers
#else
    return false;
#endif
}
