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

// Whether both paths name one existing file. From the platform layer.
bool same_existing_file(const char *a, const char *b);

// Writes bytes to path as a run writes its output file: a regular or a new
// file is replaced whole, a device is written straight through, and nothing
// is left behind when it fails. False when it cannot be written.
bool write_whole_file(const char *path, std::string_view bytes);
