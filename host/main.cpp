// The sjpp command: explains its command line, runs cpp_main, linked in from
// the preprocessor's own objects, with the arguments as given, writes the
// dependency file asked for just before the output goes out, then says which
// files looked like UTF-8 and why a dependency file was not written.
#include "sjpp.h"

#include <string>

#include "dependency_file.h"
#include "driver/command_support.h"
#include "usage.h"
#include "utf8_check.h"

namespace {

// Hands each file the run reads to the checks that want it.
class run_files : public job_file_watcher {
public:
    run_files(dependency_list *dependencies_, utf8_files &utf8_) : dependencies(dependencies_), utf8(utf8_) {}
    void file_read(const job_file &file) override
    {
        utf8.file_read(file);
        if (dependencies)
            dependencies->file_read(file);
    }

private:
    dependency_list *dependencies;  // null when no dependency file is asked for
    utf8_files &utf8;
};

// The dependency file goes out first, once the run's output is complete and
// nothing has failed: when it cannot be written, neither is the output, so
// the two succeed or fail together.
struct dependency_writer {
    const dependency_options &options;
    const dependency_list &files;
    std::string failure;  // the line saying why it was not written

    static bool write_first(void *context)
    {
        auto &writer = *static_cast<dependency_writer *>(context);
        writer.failure = write_dependency_file(writer.options, writer.files);
        return writer.failure.empty();
    }
};

}  // namespace

int main(int argc, char **argv)
{
    int answer = host_own_answer(argc, argv);
    if (answer >= 0)
        return answer;
    dependency_options options = read_dependency_options(argc, argv);
    std::string refusal = dependency_refusal(options);
    if (!refusal.empty()) {
        write_error_text({refusal.c_str()});
        return 1;
    }
    dependency_list dependencies;
    utf8_files utf8;
    run_files files(options.wanted() ? &dependencies : nullptr, utf8);
    dependency_writer writer{options, dependencies, std::string()};
    bool gcc_lines = false;
    read_job_arguments(argc, argv, [&](const job_argument &arg) {
        gcc_lines = gcc_lines || command_option_of(arg.text) == command_option::gcc_lines;
    });
    set_c_compiler_lines(gcc_lines);
    watch_job_files(&files);
    if (options.wanted())
        set_output_check(dependency_writer::write_first, &writer);
    int result = cpp_main(argc, argv);
    set_output_check(nullptr, nullptr);
    set_c_compiler_lines(false);
    watch_job_files(nullptr);
    utf8.warn();
    if (!writer.failure.empty())
        write_error_text({writer.failure.c_str()});
    return result;
}
