#include "command_face/command_support.h"

#include "driver/run.h"
#include "platform/platform.h"
#include "source/source_buffer.h"

void set_command_hooks(const command_hooks *hooks) { active_command_hooks = hooks; }

bool output_may_go_on()
{
    return !active_command_hooks || !active_command_hooks->output_ready ||
           active_command_hooks->output_ready(active_command_hooks->context);
}

void write_error_text(std::initializer_list<const char *> parts)
{
    std::string line;
    for (const char *part : parts)
        line += part;
    write_text_stderr(line.data(), line.size());
}

std::string path_on_file_system(const char *path) { return file_system_path(path); }

bool is_same_existing_file(const char *a, const char *b) { return same_existing_file(a, b); }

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
