#include "driver/command_support.h"

#include "platform/platform.h"
#include "source/source_buffer.h"

namespace {

job_file_watcher *file_watcher = nullptr;

void tell_watcher(const read_source_file &file)
{
    file_watcher->file_read({file.path, file.text.bytes.get(), file.text.size, file.empty});
}

}  // namespace

void watch_job_files(job_file_watcher *watcher)
{
    file_watcher = watcher;
    source_file_watcher = watcher ? tell_watcher : nullptr;
}

bool write_whole_file(const char *path, std::string_view bytes)
{
    output_file file;
    if (file.open(path) != output_file::open_result::opened)
        return false;
    if (!file.write(bytes.data(), bytes.size())) {
        file.discard();
        return false;
    }
    return file.commit();
}

bool output_path_reaches_device(const char *path)
{
    output_route route = follow_output_path(path);
    return route.under_proc || route.how == output_route::way::write_through || ends_in_device_directory(route);
}

bool output_paths_meet(const char *a, const char *b)
{
    return same_route_end(follow_output_path(a), follow_output_path(b));
}
