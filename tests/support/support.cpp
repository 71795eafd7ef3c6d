/*
 * Runs cpp_main inside the test process and gives back its result and what it wrote, with the
 * scratch files and expected texts to compare against. A captured call points descriptors 1 and 2
 * at files in one shared directory, runs, restores them and reads the files back, so two captured
 * calls must not overlap. Failures of setup and file I/O mostly surface as std::runtime_error. The
 * rest models text-mode conversion, measures descriptors, heap and resident memory, and makes
 * repeatable test bytes.
 */
#include "support.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <malloc.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sjpp.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define SJPP_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define SJPP_UNDER_VALGRIND() false
#endif

// Present when a sanitizer runtime is linked in; null otherwise.
extern "C" {
// An undefined weak function has a null address, so each of these must be tested before it is
// called.
__attribute__((weak)) void __sanitizer_set_report_fd(void *fd);
__attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();
__attribute__((weak)) int __lsan_do_recoverable_leak_check();
}

namespace {

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The capture files live in one directory for the whole test process. The
// name is kept in static storage so that the exit handler can still use it.
char capture_path[4096];

// Makes the directory on the first call; an empty capture_path means that has not happened yet.
const char *capture_dir()
{
    if (!capture_path[0]) {
        const char *tmp = std::getenv("TMPDIR");
        std::snprintf(capture_path, sizeof capture_path, "%s/sjpp-capture-XXXXXX", tmp && *tmp ? tmp : "/tmp");
        if (!::mkdtemp(capture_path))
            fail("mkdtemp");
        // Sanitizer reports must reach the real standard error, not a capture file.
        if (__sanitizer_set_report_fd) {
            // Descriptor 2 must still be the real standard error here, which holds because callers
            // build their path through this function before redirecting descriptor 2.
            int real_stderr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
            if (real_stderr >= 0)
                __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(real_stderr)));
        }
        // rmdir removes only an empty directory, so both capture files go first. A child that
        // leaves through _Exit skips this handler and so keeps its parent's directory intact.
        std::atexit([] {
            char name[sizeof capture_path + 8];
            std::snprintf(name, sizeof name, "%s/out", capture_path);
            ::unlink(name);
            std::snprintf(name, sizeof name, "%s/err", capture_path);
            ::unlink(name);
            ::rmdir(capture_path);
        });
    }
    return capture_path;
}

// Points fd at a fresh capture file until restored.
class redirect {
public:
    redirect(int fd_, const std::string &path_) : fd(fd_), path(path_)
    {
        // Text buffered before the redirection belongs to the old destination; without the flush
        // it would land in the capture file.
        std::fflush(fd == 1 ? stdout : stderr);
        saved = ::dup(fd);
        int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (saved < 0 || file < 0)
            fail("redirect");
        ::dup2(file, fd);
        ::close(file);
    }
    // Flushes while fd still points at the file, or the last buffered bytes would reach the
    // restored stream and be missing from the result.
    std::string finish()
    {
        std::fflush(fd == 1 ? stdout : stderr);
        ::dup2(saved, fd);
        ::close(saved);
        // Tells the destructor that fd is already restored.
        saved = -1;
        return read_file(path);
    }
    // Restores fd when an exception skips finish().
    ~redirect()
    {
        if (saved >= 0) {
            ::dup2(saved, fd);
            ::close(saved);
        }
    }

private:
    int fd;
    std::string path;
    int saved = -1;
};

}  // namespace

void (*before_cpp_main)() = nullptr;
void (*after_cpp_main)() = nullptr;

// The pointers in argv lead into the strings of owned, which must not grow once they are taken.
// Two arguments give an argc of 3 and four argv entries, the last one null.
int call_sjpp_uncaptured(const std::vector<std::string> &args)
{
    std::vector<std::string> owned{"sjpp"};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &arg : owned)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    // The hook comes after both vectors are built, so their allocations fall outside the span
    // between the hooks.
    if (before_cpp_main)
        before_cpp_main();
    int result = cpp_main(static_cast<int>(owned.size()), argv.data());
    if (after_cpp_main)
        after_cpp_main();
    return result;
}

// Stops at the first whole line that brings the text to 1048576 bytes or more.
std::string large_text()
{
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "line " + std::to_string(i) + " of a long output\n";
    return text;
}

// An exit status keeps only eight bits, so a result of -1 reads "exit 255". strsignal gives a
// description, not the macro's name.
std::string how_it_ended(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + ::strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

call_result call_sjpp(const std::vector<std::string> &args)
{
    call_result r;
    redirect out(1, std::string(capture_dir()) + "/out");
    redirect err(2, std::string(capture_dir()) + "/err");
    r.result = call_sjpp_uncaptured(args);
    r.err = err.finish();
    r.out = out.finish();
    return r;
}

job_result call_sjpp_to_file(const std::vector<std::string> &args, const std::string &output_path)
{
    ::unlink(output_path.c_str());
    job_result r;
    // Assigns only the base part, leaving output empty for a run that makes no file.
    static_cast<call_result &>(r) = call_sjpp(args);
    if (path_exists(output_path))
        r.output = read_file(output_path);
    return r;
}

call_result call_sjpp_keep_stdout(const std::vector<std::string> &args)
{
    call_result r;
    redirect err(2, std::string(capture_dir()) + "/err");
    r.result = call_sjpp_uncaptured(args);
    r.err = err.finish();
    return r;
}

scratch_tree::scratch_tree()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sjpp-robust-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        fail("mkdtemp");
    root = pattern;
}

// FTW_DEPTH visits contents before their directory, which remove() needs, and FTW_PHYS removes
// symbolic links without following them. The callback returns 0 either way, so one failed removal
// does not stop the walk.
scratch_tree::~scratch_tree()
{
    ::nftw(
        root.c_str(),
        [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path) == 0 ? 0 : 0; },
        64, FTW_DEPTH | FTW_PHYS);
}

void scratch_tree::write(const std::string &name, std::string_view bytes) const { write_file(file(name), bytes); }
std::string scratch_tree::read(const std::string &name) const { return read_file(file(name)); }
bool scratch_tree::exists(const std::string &name) const { return path_exists(file(name)); }

// Creates one level only; a name that already exists is accepted.
void scratch_tree::make_dir(const std::string &name) const
{
    if (::mkdir(file(name).c_str(), 0755) != 0 && errno != EEXIST)
        fail("mkdir " + name);
}

std::vector<std::string> scratch_tree::entries(const std::string &dir) const
{
    std::vector<std::string> names;
    DIR *d = ::opendir((dir.empty() ? root : file(dir)).c_str());
    if (!d)
        fail("opendir");
    while (struct dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    ::closedir(d);
    // readdir gives no fixed order; sorting lets tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string &path, std::string_view bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("create " + path);
    std::size_t done = 0;
    // write may take fewer bytes than asked: if 4 of 10 go out, the next round offers the
    // remaining 6.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            fail("write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file sets the failbit on all, yet the string stays empty, so the result is "" and
    // no error.
    all << in.rdbuf();
    return all.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool path_exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string text_mode_read(std::string_view raw)
{
    // The cut comes before the CR LF step, so a CR just ahead of 0x1A stays. Without a 0x1A, find
    // gives npos and the whole text is kept.
    raw = raw.substr(0, raw.find('\x1A'));
    std::string text;
    text.reserve(raw.size());
    // Drops a CR only directly before LF: "\r\r\n" becomes "\r\n", and a lone CR stays.
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

// Does not look at what precedes the LF, so "\r\n" becomes "\r\r\n".
std::string text_mode_write(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string opening_marker(const std::string &name) { return "#line 1 \"" + name + "\"\r\n"; }

// Reading first evens out the line ends: "a\nb\r\n" gives "a\r\nb\r\n" after the marker.
std::string unchanged_output(const std::string &name, std::string_view raw)
{
    return opening_marker(name) + text_mode_write(text_mode_read(raw));
}

std::size_t open_descriptor_count()
{
    std::size_t count = 0;
    DIR *d = ::opendir("/proc/self/fd");
    if (!d)
        fail("opendir /proc/self/fd");
    while (struct dirent *e = ::readdir(d))
        if (e->d_name[0] != '.')
            ++count;
    ::closedir(d);
    return count - 1;  // the directory stream itself
}

std::size_t heap_in_use()
{
    // A sanitizer replaces malloc, so glibc's own figures would not show its blocks.
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    struct mallinfo2 info = ::mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks.
    return info.uordblks + info.hblkhd;
}

// The second field of statm is the resident size in pages; if the read fails, the result is 0.
std::size_t resident_bytes()
{
    std::ifstream status("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    status >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

bool address_sanitizer_present() { return __sanitizer_get_current_allocated_bytes != nullptr; }

bool under_valgrind() { return SJPP_UNDER_VALGRIND(); }

bool leak_sanitizer_present() { return __lsan_do_recoverable_leak_check != nullptr; }

bool leak_check_found_leaks() { return __lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0; }

// A xorshift step: the same seed repeats the same sequence, and a state of zero would stay zero
// for good.
unsigned byte_source::next()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state >> 24);
}

std::string byte_source::bytes(std::size_t n, unsigned char lowest)
{
    std::string out(n, '\0');
    // Values run from lowest to 255: a lowest of 0x20 gives a span of 224, so 32 plus 0 to 223.
    // The span is at least 1, so the remainder is always defined.
    unsigned span = 256u - lowest;
    for (auto &c : out)
        c = static_cast<char>(lowest + next() % span);
    return out;
}

std::string shown(std::string_view bytes)
{
    std::string out;
    char hex[8];
    // Unsigned char keeps a byte such as 0x88 from being sign-extended, so it prints as two hex
    // digits and fits in hex.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}
