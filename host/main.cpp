// The sjpp command: explains its command line, runs cpp_main, linked in from
// the preprocessor's own objects, with the arguments as given, writes the
// dependency file asked for just before the output goes out, then says which
// files looked like UTF-8 and why a dependency file was not written.
#include "sjpp.h"

#include <string>

#include "command_support.h"
#include "dependency_file.h"
#include "usage.h"
#include "utf8_check.h"

namespace {

// What the command follows during the run, handed to the core's hooks.
struct run_checks {
    const dependency_options &options;
    dependency_list dependencies;
    utf8_files utf8;
    std::string dependency_failure;  // the line saying why the dependency file was not written

    // Each file the run reads goes to the checks that want it.
    static void file_read(void *context, const job_file &file)
    {
        auto &checks = *static_cast<run_checks *>(context);
        checks.utf8.file_read(file);
        if (checks.options.wanted())
            checks.dependencies.file_read(file);
    }

    // The dependency file goes out first, once the run's output is complete
    // and nothing has failed: when it cannot be written, neither is the
    // output, so the two succeed or fail together.
    static bool output_ready(void *context)
    {
        auto &checks = *static_cast<run_checks *>(context);
        if (!checks.options.wanted())
            return true;
        checks.dependency_failure = write_dependency_file(checks.options, checks.dependencies);
        return checks.dependency_failure.empty();
    }
};

bool gcc_lines_asked(int argc, char **argv)
{
    bool asked = false;
    read_job_arguments(argc, argv, [&](const job_argument &arg) {
        asked = asked || (arg.role == argument_role::other_option &&
                          command_option_of(arg.text) == command_option::gcc_lines);
    });
    return asked;
}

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
    run_checks checks{options, {}, {}, {}};
    command_hooks hooks;
    hooks.context = &checks;
    hooks.file_read = run_checks::file_read;
    hooks.output_ready = run_checks::output_ready;
    hooks.gcc_lines = gcc_lines_asked(argc, argv);
    set_command_hooks(&hooks);
    int result = cpp_main(argc, argv);
    set_command_hooks(nullptr);
    checks.utf8.warn();
    if (!checks.dependency_failure.empty())
        write_error_text({checks.dependency_failure.c_str()});
    return result;
}
