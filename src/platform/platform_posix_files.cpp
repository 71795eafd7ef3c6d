// POSIX: paths, file status, reading files, memory and the processor. The
// runtime has no text mode, so files are read as stored (the source applies
// the reading rules as it converts), and backslash characters become '/'
// where a path meets the file system.
#include "platform/platform.h"
#include "platform/platform_posix.h"

#include "byte_class.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <fcntl.h>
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

std::string native_path(const char *path)
{
    if (!std::strchr(path, '\\'))
        return path;  // nothing to change
    std::string native(path);
    for (std::size_t i = 0; i < native.size();) {
        std::size_t length = cp932_char_length(native.data(), i, native.size());
        if (length == 1 && native[i] == '\\')
            native[i] = '/';
        i += length;
    }
    return native;
}

namespace {

// The size of the pages the huge-page advice asks for.
constexpr std::size_t huge_page = std::size_t(2) << 20;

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

std::size_t drive_prefix_length(std::string_view) { return 0; }

bool same_entry(const std::string &a, const std::string &b)
{
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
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

void release_pages(void *start, std::size_t size)
{
#ifdef MADV_DONTNEED
    ::madvise(start, size, MADV_DONTNEED);  // a failure only keeps them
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
