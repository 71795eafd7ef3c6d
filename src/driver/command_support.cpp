#include "driver/command_support.h"

#include "driver/run.h"
#include "platform/platform.h"
#include "source/include_stack.h"
#include "source/source_buffer.h"

namespace {

job_file_watcher *file_watcher = nullptr;
bool (*output_check)(void *context) = nullptr;
void *output_check_context = nullptr;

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

void set_output_check(bool (*go_on)(void *context), void *context)
{
    output_check = go_on;
    output_check_context = context;
}

void set_c_compiler_lines(bool on) { c_compiler_return_lines = on; }

bool output_may_go_on() { return !output_check || output_check(output_check_context); }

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
