// The output file's steps, the same on every platform: follow the path,
// choose how it is written, open it that way; then write, and commit or
// discard.
#include "platform/output_file_platform.h"

// Constructor and destructor are defined here because unique_ptr needs open_output complete to
// delete it, and platform.h only declares it.
output_file::output_file() = default;
output_file::~output_file() = default;

output_file::open_result output_file::open_path(const char *path, bool devices)
{
    using way = output_route::way;
    // An earlier output still open is dropped uncommitted before the new path is looked at.
    open_file.reset();
    // Compared before left_path is cleared, so what was found serves one open at most.
    bool left_here = !left_path.empty() && left_path == path;
    left_path.clear();
    if (*path == '\0')
        return open_result::cannot_open;
    // After open_replacement("/dev/null") gave not_a_file, open("/dev/null") can take the device
    // found then; a null result falls through to following the path again.
    if (devices && left_here && left_route.how == way::write_through) {
        open_file = open_found_device(left_route);
        if (open_file)
            return open_result::opened;
    }
    output_route route = follow_output_path(path);
    switch (route.how) {
    case way::refuse:
        return open_result::cannot_open;
    case way::write_through:
    case way::append:
        if (!devices) {
            // An append route is remembered too, but the test above passes over it.
            left_path = path;
            left_route = std::move(route);
            return open_result::not_a_file;
        }
        open_file = open_straight_through(route);
        break;
    case way::replace:
    case way::create:
        open_file = create_replacement(route);
        break;
    }
    return open_file ? open_result::opened : open_result::cannot_open;
}

output_file::open_result output_file::open_replacement(const char *path) { return open_path(path, false); }

output_file::open_result output_file::open(const char *path) { return open_path(path, true); }

bool output_file::write(const char *data, std::size_t size) { return open_file && open_file->write(data, size); }

bool output_file::commit()
{
    // Moved out first, so nothing stays open even when the commit fails, and a second commit
    // returns false.
    std::unique_ptr<open_output> closing = std::move(open_file);
    return closing && closing->commit();
}

void output_file::discard()
{
    open_file.reset();
    left_path.clear();
}
