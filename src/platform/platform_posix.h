// What the POSIX files of the platform layer share: paths as the file
// system takes them, the status of a file to replace, and writes that raise
// no signal.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <sys/stat.h>

#include "platform/platform.h"

// The path with each backslash character (not the second byte of a code
// page 932 character) made a '/'.
std::string native_path(const char *path);

// The directory part of a path ("." for a bare name, "/" for the root's entries).
std::string directory_of(const std::string &path);

// Whether both paths, as the file system takes them, name one existing entry.
bool same_entry(const std::string &a, const std::string &b);

// The status of the regular file an output path leads to, kept for its replacement.
struct output_route::found_file {
    struct stat status;
};

// SIGPIPE (a closed pipe or socket) and SIGXFSZ (the file-size limit) end a
// process by default, and a failed write raises them. While sjpp writes,
// both are blocked on the calling thread, unless the host blocks them
// already (then they are left alone: the host has its own plan); a write
// that fails with EPIPE or EFBIG takes back the one signal it raised, if
// that signal was not pending before; then the mask is restored. The failed
// write is reported like any other. Nothing process-wide is changed.
// Writes that can raise neither signal (see may_raise_write_signals) need
// none of this, and are run as they are.
class quiet_writes {
public:
    quiet_writes() : quiet_writes(true) {}
    explicit quiet_writes(bool signals_possible);
    ~quiet_writes();
    quiet_writes(const quiet_writes &) = delete;
    quiet_writes &operator=(const quiet_writes &) = delete;

    // Runs one write, which returns false on failure with errno set.
    template <typename Write>
    bool run(Write write)
    {
        if (!active)
            return write();
        sigset_t before;
        sigpending(&before);
        if (write())
            return true;
        failed(before);
        return false;
    }

private:
    // Takes back the signal a failed write raised; errno stays as it was.
    void failed(const sigset_t &pending_before);
    void take_back(int signal, const sigset_t &pending_before);

    bool active;            // the writes may raise a signal: it blocks them
    sigset_t blocked_here;  // what this object blocked and will unblock
};

// Whether a write to an open file of this type (st_mode) may raise SIGPIPE
// or SIGXFSZ. A character device raises neither: SIGPIPE comes from a pipe
// or a socket alone, SIGXFSZ from a regular file or a block device (whose
// writes are held to the file-size limit).
inline bool may_raise_write_signals(mode_t mode) { return !S_ISCHR(mode); }

// Whether the writes to descriptor fd may raise SIGPIPE or SIGXFSZ: true
// unless its status shows a character device.
bool writes_to_may_signal(int fd);

// Writes all bytes to the descriptor, going on after short writes; false
// when a write fails.
bool write_all(quiet_writes &quiet, int fd, const char *data, std::size_t size);
