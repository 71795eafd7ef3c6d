// The seam between sjpp and the operating system: text-mode files, file
// status and the standard streams. Paths are read in code page 932 on every
// platform. One implementation per platform; the build picks the file.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

enum class file_kind { missing, regular, directory, other };

// The runtime's file-status query; links are followed.
file_kind query_file_kind(const char *path);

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

// Writes data to path in text mode (LF becomes CR LF). A regular or missing
// target is replaced only by a complete file (a new file renamed over it);
// any other existing entry is written straight through.
write_status write_text_file(const char *path, const char *data, std::size_t size);

// Whether a replacement may be written as an unnamed file that gets its name
// only when complete (where the system offers it). Tests turn it off to run
// the named-file way.
extern bool platform_unnamed_output_files;

// Standard output and standard error in text mode; false when the write failed.
bool write_text_stdout(const char *data, std::size_t size);
void write_text_stderr(const char *data, std::size_t size);

// Writes bytes to standard error exactly as given, with one write, taking
// no lock, allocating nothing and leaving errno as it was: safe while
// another call runs, even from a signal handler.
void write_stderr_at_once(const char *data, std::size_t size);
