/*
 * Gives the command its own way to standard error, to whole-file writes and to checks on output
 * paths, by forwarding to the platform layer and output_file. It also keeps the hooks through
 * which the command can hold back a run's output; run_preprocessor hands output_may_go_on to
 * write_output.
 */
#include "command_face/command_support.h"

#include "driver/run.h"
#include "platform/platform.h"
#include "source/source_buffer.h"

// Only the pointer is kept, so the hooks must outlive their use.
void set_command_hooks(const command_hooks *hooks) { active_command_hooks = hooks; }

bool output_may_go_on()
{
    // Without hooks, or with output_ready null, the answer is yes.
    return !active_command_hooks || !active_command_hooks->output_ready ||
           active_command_hooks->output_ready(active_command_hooks->context);
}

void write_error_text(std::initializer_list<const char *> parts)
{
    // Joined first, so the message goes out in one call.
    std::string line;
    for (const char *part : parts)
        line += part;
    write_text_stderr(line.data(), line.size());
}

std::string path_on_file_system(const char *path) { return file_system_path(path); }

std::size_t path_drive_prefix_length(std::string_view path) { return drive_prefix_length(path); }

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
