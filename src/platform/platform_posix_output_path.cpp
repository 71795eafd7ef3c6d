// POSIX: where an output path leads. Its symbolic links are followed one by
// one, a relative one from the link's own directory, so that the links stay
// as they are and only the entry at the end is written; a step under /proc
// ends the walk.
#include "platform/platform.h"
#include "platform/platform_posix.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::string directory_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

std::string name_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An entry's canonical path: its directory resolved, then its own name
// appended (a link there is not followed); empty when the directory cannot
// be resolved.
std::string canonical_path(const std::string &path)
{
    std::string name = name_of(path);
    bool whole = name.empty() || name == "." || name == "..";  // a directory: resolved all through
    std::unique_ptr<char[], free_block> resolved(::realpath((whole ? path : directory_of(path)).c_str(), nullptr));
    if (!resolved)
        return std::string();
    std::string canonical = resolved.get();
    if (!whole)
        canonical += (canonical == "/" ? "" : "/") + name;
    return canonical;
}

bool at_or_under(const std::string &canonical, const std::string &directory)
{
    return canonical == directory || canonical.compare(0, directory.size() + 1, directory + "/") == 0;
}

// Whether an entry lies under /proc, judged on its canonical path. /dev/fd/1
// lies there: /dev/fd is a link to /proc/self/fd.
bool lies_under_proc(const std::string &path) { return at_or_under(canonical_path(path), "/proc"); }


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

}  // namespace

output_route follow_output_path(const char *path)
{
    using way = output_route::way;
    auto route = [](way how, const std::string &step) {
        output_route found;
        found.how = how;
        found.path = step;
        return found;
    };
    std::string step = native_path(path);
    if (step.empty())
        return route(way::refuse, step);
    for (int links = 0;; ++links) {
        struct stat st;
        bool found = ::lstat(step.c_str(), &st) == 0;
        // A device, FIFO or socket: written through. None lies in /proc,
        // whose entries are files, directories and links, so the walk ends
        // here without resolving the path.
        if (found && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
            output_route device = route(way::write_through, step);
            device.through_links = links > 0;
            device.device = std::make_shared<output_route::found_file>(output_route::found_file{st});
            return device;
        }
        if (lies_under_proc(step)) {
            // Nothing can be created under /proc; the kernel follows what links are left.
            output_route there = route(found && !S_ISDIR(st.st_mode) ? way::append : way::refuse, step);
            there.under_proc = true;
            return there;
        }
        if (!found)
            return route(way::create, step);
        if (S_ISDIR(st.st_mode))
            return route(way::refuse, step);
        if (S_ISREG(st.st_mode)) {
            output_route regular = route(way::replace, step);
            regular.found = std::make_shared<output_route::found_file>(output_route::found_file{st});
            return regular;
        }
        std::string link;
        if (links == most_output_links || !read_link(step, link))
            return route(way::refuse, step);
        if (link.empty() || link[0] != '/') {
            std::string directory = directory_of(step);
            link = (directory == "/" ? "/" : directory + "/") + link;
        }
        step = std::move(link);
    }
}

bool ends_in_device_directory(const output_route &route)
{
    std::string canonical = canonical_path(route.path);
    return !canonical.empty() && at_or_under(directory_of(canonical), "/dev");
}

bool same_route_end(const output_route &a, const output_route &b)
{
    struct stat status;
    bool first_exists = ::stat(a.path.c_str(), &status) == 0, second_exists = ::stat(b.path.c_str(), &status) == 0;
    if (first_exists || second_exists)
        return first_exists && second_exists && same_entry(a.path, b.path);
    return name_of(a.path) == name_of(b.path) && same_entry(directory_of(a.path), directory_of(b.path));
}
