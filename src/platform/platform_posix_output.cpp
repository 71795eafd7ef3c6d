// POSIX: the output file. A regular or missing file where the output path
// leads is replaced by a new file written beside it; anything else is
// written straight through.
#include "platform/output_file_platform.h"
#include "platform/platform_posix.h"

#include "driver/test_switches.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Where the system offers it, a replacement gets its name only when complete.
bool platform_unnamed_output_files = true;

namespace {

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
// the umask, applied by the kernel). An existing one keeps its permission
// bits, and its owner and group where the process may set them; its
// set-user-ID, set-group-ID and sticky bits only when both were kept, so
// that no one's set-ID file becomes another's.
class replacement_file {
public:
    replacement_file(const std::string &target_, const output_route::found_file *existing) : target(target_)
    {
        directory = directory_of(target);
        if (existing)
            kept = existing->status;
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
        if (!keep_status())
            return false;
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
        fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kept ? 0600 : 0666);
        if (fd < 0)
            return false;
        // The link is made through the descriptor's entry under /proc; without
        // one that names this very file, the file could never get a name.
        unnamed_link = "/proc/self/fd/" + std::to_string(fd);
        struct stat through_proc, own;
        if (::stat(unnamed_link.c_str(), &through_proc) != 0 || ::fstat(fd, &own) != 0 ||
            through_proc.st_dev != own.st_dev || through_proc.st_ino != own.st_ino) {
            discard();
            return false;
        }
        return true;
    }

    bool create_named()
    {
        for (unsigned attempt = 0; attempt < name_attempts; ++attempt) {
            name = temporary_name(directory, attempt);
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept ? 0600 : 0666);
            if (fd >= 0)
                break;
            name.clear();
            if (errno != EEXIST)
                return false;
        }
        return fd >= 0;
    }

    // Gives the complete file the old one's owner, group and mode, in that
    // order after the last write: a change of owner and a write both clear
    // the set-ID bits. Owner and group are each set where allowed.
    bool keep_status()
    {
        if (!kept)
            return true;
        struct stat own;
        if (::fstat(fd, &own) != 0)
            return false;
        bool owner = own.st_uid == kept->st_uid || ::fchown(fd, kept->st_uid, static_cast<gid_t>(-1)) == 0;
        bool group = own.st_gid == kept->st_gid || ::fchown(fd, static_cast<uid_t>(-1), kept->st_gid) == 0;
        mode_t mode = kept->st_mode & 07777;
        if (!owner || !group)
            mode &= ~mode_t{S_ISUID | S_ISGID | S_ISVTX};
        return ::fchmod(fd, mode) == 0;
    }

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
    std::optional<struct stat> kept;  // the status of the file replaced
    int fd = -1;
    std::string name;          // the file's temporary name, once it has one
    std::string unnamed_link;  // the way to link the unnamed file in
};

// The open output: the new file beside the target.
class new_file_output : public open_output {
public:
    new_file_output(const output_route &route) : file(route.path, route.found.get()) {}
    bool create() { return file.create(); }
    bool write(const char *data, std::size_t size) override
    {
        quiet_writes quiet;
        return write_all(quiet, file.descriptor(), data, size);
    }
    bool commit() override { return file.commit(); }

private:
    replacement_file file;
};

// The open output: a device, FIFO or socket, or an entry under /proc.
// signals_possible: writes to it may raise SIGPIPE or SIGXFSZ.
class straight_output : public open_output {
public:
    straight_output(int fd_, bool signals_possible_) : fd(fd_), signals_possible(signals_possible_) {}
    ~straight_output() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool write(const char *data, std::size_t size) override
    {
        quiet_writes quiet(signals_possible);
        return write_all(quiet, fd, data, size);
    }
    bool commit() override
    {
        int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

private:
    int fd;
    bool signals_possible;
};

}  // namespace

std::unique_ptr<open_output> open_straight_through(const output_route &route)
{
    int keep_or_empty = route.how == output_route::way::append ? O_APPEND : O_TRUNC;
    int fd = ::open(route.path.c_str(), O_WRONLY | keep_or_empty | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // What was opened is asked only where it may be a character device:
    // through /proc, or where the route found one. A FIFO, socket or block
    // device the route found is written with the signals blocked anyway.
    bool maybe_device = route.how == output_route::way::append ||
                        (route.device && S_ISCHR(route.device->status.st_mode));
    return std::make_unique<straight_output>(fd, !maybe_device || writes_to_may_signal(fd));
}

std::unique_ptr<open_output> open_found_device(const output_route &route)
{
    if (route.how != output_route::way::write_through || route.through_links || route.under_proc || !route.device)
        return nullptr;
    // Without O_TRUNC, which changes nothing but a regular file: the entry
    // is truncated by no open here, and the status tells whether it is still
    // the device found (a link in its place is not followed).
    int fd = ::open(route.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    const struct stat &found = route.device->status;
    if (::fstat(fd, &st) != 0 || st.st_dev != found.st_dev || st.st_ino != found.st_ino ||
        (st.st_mode & S_IFMT) != (found.st_mode & S_IFMT)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<straight_output>(fd, may_raise_write_signals(st.st_mode));
}

std::unique_ptr<open_output> create_replacement(const output_route &route)
{
    auto output = std::make_unique<new_file_output>(route);
    if (!output->create())
        return nullptr;
    return output;
}
