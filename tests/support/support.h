// Helpers for the robustness tests: scratch trees, whole-file I/O, calls of
// cpp_main with standard output and standard error captured, and the
// text-mode model the expected outputs are built from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The bytes as C-like text, non-printable ones (and the backslash) as \xNN,
// for failure messages.
std::string shown(std::string_view bytes);

// What one call of cpp_main did.
struct call_result {
    int result = -1;
    std::string out;  // bytes written to standard output
    std::string err;  // bytes written to standard error
};

// Calls cpp_main with "sjpp" and args as its argument vector, standard
// output and standard error redirected into files for the call.
call_result call_sjpp(const std::vector<std::string> &args);

// Called, when set, right before and right after cpp_main itself, with
// nothing else of the test running in between (the allocation tests arm
// their failures there).
extern void (*before_cpp_main)();
extern void (*after_cpp_main)();

// Calls cpp_main as call_sjpp does, with standard output and standard error
// left as they are.
int call_sjpp_uncaptured(const std::vector<std::string> &args);

// About a megabyte of numbered lines: more output than a stream buffer, a
// pipe or a small file-size limit takes.
std::string large_text();

// How a child process ended, from its wait status: "exit N" or "killed by
// SIGNAL", for failure messages.
std::string how_it_ended(int status);

// As call_sjpp, with standard output left as it is (for tests that point
// file descriptor 1 somewhere themselves).
call_result call_sjpp_keep_stdout(const std::vector<std::string> &args);

// What a call did and the bytes it left in output_path (empty when it left
// no file there); the file is removed before the call.
struct job_result : call_result {
    std::string output;
};
job_result call_sjpp_to_file(const std::vector<std::string> &args, const std::string &output_path);

// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class scratch_tree {
public:
    scratch_tree();
    ~scratch_tree();
    scratch_tree(const scratch_tree &) = delete;
    scratch_tree &operator=(const scratch_tree &) = delete;

    const std::string &path() const { return root; }
    std::string file(const std::string &name) const { return root + "/" + name; }
    void write(const std::string &name, std::string_view bytes) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    void make_dir(const std::string &name) const;
    // Names in the directory (relative to the tree), sorted, without . and ..
    std::vector<std::string> entries(const std::string &dir = "") const;

private:
    std::string root;
};

void write_file(const std::string &path, std::string_view bytes);
std::string read_file(const std::string &path);
bool path_exists(const std::string &path);

// Text-mode reading as sjpp does it on POSIX: CR LF -> LF, 0x1A ends the
// text; and the text then stops at its first zero byte.
std::string text_mode_read(std::string_view raw);
// Text-mode writing: every LF becomes CR LF.
std::string text_mode_write(std::string_view text);
// "#line 1 \"name\"" and its CR LF: the start of every output.
std::string opening_marker(const std::string &name);
// The output of a run over a file whose text has no directive, no defined
// name and no __FILE__ or __LINE__: the marker and the text itself.
std::string unchanged_output(const std::string &name, std::string_view raw);

// Number of open file descriptors of this process.
std::size_t open_descriptor_count();
// Heap bytes in use (the sanitizer's count under AddressSanitizer).
std::size_t heap_in_use();
// Resident set size in bytes.
std::size_t resident_bytes();
// Runs LeakSanitizer now when it is linked in: true when it found a leak.
// False without LeakSanitizer (valgrind covers that build).
bool leak_check_found_leaks();
bool leak_sanitizer_present();
// True under AddressSanitizer, whose quarantine holds freed memory resident.
bool address_sanitizer_present();
// True when running under valgrind, whose memcheck then counts the heap.
bool under_valgrind();

// A deterministic byte generator for test data.
class byte_source {
public:
    explicit byte_source(unsigned long long seed) : state(seed) {}
    unsigned next();
    std::string bytes(std::size_t n, unsigned char lowest = 0);

private:
    unsigned long long state;
};
