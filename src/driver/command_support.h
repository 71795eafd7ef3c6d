// What the sjpp command uses of the core beside cpp_main: which files a run
// read, and the file system as a run sees it. Nothing here is exported from
// the library; the command is linked from the same objects.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A file that a call of cpp_main read: the input, or an include file.
struct job_file {
    const char *path;   // as the run named it: the input path, or an include's joined name
    const char *bytes;  // as read, ended by a zero byte
    std::size_t size;   // bytes before that zero byte
    bool left_out;      // an include file that was found but left out as empty
};

// Told of each file the calls of cpp_main read, in the order they read them.
class job_file_watcher {
public:
    virtual void file_read(const job_file &file) = 0;

protected:
    ~job_file_watcher() = default;
};

// Tells watcher of every file read from now on (null: nobody); the setting
// lasts from call to call.
void watch_job_files(job_file_watcher *watcher);

// The path as the file system is asked for it (on POSIX each backslash
// character becomes '/'). From the platform layer.
std::string file_system_path(const char *path);

// Writes bytes to path as a run writes its output file: a regular or a new
// file is replaced whole, a device is written straight through, and nothing
// is left behind when it fails. False when it cannot be written.
bool write_whole_file(const char *path, std::string_view bytes);

// ---- For the command's checks of dependency-file paths and names ----

// The length of the drive prefix that begins path (Windows: "C:"), or 0.
// From the platform layer.
std::size_t drive_prefix_length(std::string_view path);

// Output paths below are followed as a run follows its -o path (symbolic
// links one by one, a step under /proc ending the walk).

// Whether a file written at path would reach a device: a step on the way
// lies under /proc, the end is a device, FIFO or socket, or the directory
// the end lies in, resolved, is /dev or lies under it.
bool output_path_reaches_device(const char *path);

// Whether the two paths end in one file: the same existing file, or, where
// neither end exists yet, the same name in the same directory.
bool output_paths_meet(const char *a, const char *b);
