// The seam between sjpp and the operating system: text-mode reading, the
// output file, file status, the standard streams and what the runtime knows
// of the processor. Paths are read in code page 932 on every platform. One
// implementation per platform; the build picks the file.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

enum class file_kind { missing, regular, directory, other };

// The runtime's file-status query; links are followed.
file_kind query_file_kind(const char *path);

// A path as it is handed to the file system (on POSIX each backslash
// character becomes '/'; on Windows it goes as given).
std::string file_system_path(const char *path);

// The length of the drive prefix that begins path (Windows: "C:"), or 0.
std::size_t drive_prefix_length(std::string_view path);

struct free_block {
    void operator()(char *block) const { std::free(block); }
};

// A regular file's content, read whole to be taken as text: its bytes, then
// one zero byte. Where the runtime has a text mode, it has read them (CR LF
// became LF, 0x1A ended the text); elsewhere they are the file's own, and
// whoever takes the text applies those rules as it goes.
struct file_text {
    std::unique_ptr<char[], free_block> bytes;
    std::size_t size = 0;            // bytes before the added zero byte
    bool text_mode_applied = false;  // by the runtime, while reading
};

// Reads the whole content of a regular file. False when the path is not a
// regular file or cannot be opened or read; never blocks on a FIFO or device.
bool read_text_file(const char *path, file_text &text);

enum class write_status { ok, cannot_open, cannot_write };

// What an output path comes to, followed as output_file follows it. On
// POSIX a symbolic link stays a link: its links are followed one by one (a
// relative one from the link's own directory) up to the entry at the end.
struct output_route {
    enum class way {
        replace,        // a regular file, replaced by a new file beside it
        create,         // a missing file, created in its directory
        write_through,  // a device, FIFO or socket, opened and truncated
        append,         // under /proc (a standard stream through /proc/self/fd):
                        // opened for appending, so one redirected with >>
                        // keeps what it had
        refuse,         // a directory, an empty path, a loop, too many links
    } how = way::refuse;
    std::string path;  // the end of the links, or the first step under /proc
    bool under_proc = false;     // a step on the way lies under /proc
    bool through_links = false;  // a symbolic link was followed on the way
    struct found_file;                         // the platform's status of an entry at the end
    std::shared_ptr<const found_file> found;   // set for replace, where the platform keeps one
    std::shared_ptr<const found_file> device;  // set for write_through, where the platform keeps one
};

output_route follow_output_path(const char *path);

// Whether the directory the route ends in, resolved, is /dev or lies under
// it (never on Windows).
bool ends_in_device_directory(const output_route &route);

// Whether two routes end in one entry: the same existing file, or, where
// neither end exists yet, the same name in the same directory (the
// directories compared as existing files).
bool same_route_end(const output_route &a, const output_route &b);

struct open_output;  // the platform's open output file

// The output file named with -o, written in pieces, each byte as given (the
// caller has made the line ends CR LF). A regular or missing target gets a
// new file beside it, which commit puts in the target's place (an existing
// target keeps its permission bits, a new one gets those a plain creation
// gives) and which is removed however else the file is left. Any other
// existing entry (a device, a FIFO) is written straight through. On POSIX a
// symbolic link stays a link: the target is the entry at the end of the
// chain, and one under /proc (standard output through /proc/self/fd) is
// written straight through, appending.
class output_file {
public:
    enum class open_result { opened, not_a_file, cannot_open };

    output_file();
    ~output_file();  // as discard
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    // Creates the new file for a regular or missing target; leaves any other
    // existing entry alone (not_a_file). cannot_open: a directory, a missing
    // directory, an empty path, or a new file that cannot be created.
    open_result open_replacement(const char *path);
    // As open_replacement, but a device or FIFO is opened, to be written
    // straight through. After open_replacement left the same path alone,
    // the way it found is taken again where the entry is still the one it
    // found (a device named without links); otherwise the path is followed
    // anew.
    open_result open(const char *path);
    // False when the write failed.
    bool write(const char *data, std::size_t size);
    // Puts the new file in the target's place (a device is just closed);
    // false when that fails, and then as discard.
    bool commit();
    // Closes the file; a new file is removed and the target keeps its bytes.
    void discard();

private:
    open_result open_path(const char *path, bool devices);

    std::unique_ptr<open_output> open_file;  // null while nothing is open
    // What open_replacement found at the path it left alone, until the next
    // open or discard.
    std::string left_path;
    output_route left_route;
};

// Writes bytes to standard output as given; false when the write failed.
bool write_stdout(const char *data, std::size_t size);

// Writes to standard error in text mode (LF becomes CR LF).
void write_text_stderr(const char *data, std::size_t size);

// Writes bytes to standard error exactly as given, with one write, taking
// no lock, allocating nothing and leaving errno as it was: safe while
// another call runs, even from a signal handler.
void write_stderr_at_once(const char *data, std::size_t size);

// Advises the system to back the whole huge pages (2 MiB) that lie inside
// the block at start with huge pages: a large block then takes one fault
// for every 2 MiB instead of one for every page. Memory outside the block
// is left alone; where the system has no such advice nothing changes.
void advise_huge_pages(void *start, std::size_t size);

// Gives the pages of a block's bytes back to the system while the block
// stays allocated: they read as zeros from then on. Only advice: where the
// system has none, or it fails, the pages are kept.
void release_pages(void *start, std::size_t size);

// Whether the processor has AVX2 and POPCNT and the system saves the AVX
// registers. Where the C runtime keeps what it found at start-up, it is
// asked rather than the processor: a CPUID takes microseconds in a virtual
// machine.
bool processor_has_avx2();
