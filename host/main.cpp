// The sjpp command: explains its command line, runs cpp_main, linked in from
// the preprocessor's own objects, with the arguments as given, then says
// which files looked like UTF-8 and writes the dependency file asked for.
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
    watch_job_files(&files);
    int result = cpp_main(argc, argv);
    watch_job_files(nullptr);
    utf8.warn();
    if (result == 0 && options.wanted())
        result = write_dependency_file(options, dependencies);
    return result;
}
