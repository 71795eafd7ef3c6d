// The sjpp command: explains its command line, runs cpp_main, linked in from
// the preprocessor's own objects, with the arguments as given, and writes
// the dependency file asked for.
#include "sjpp.h"

#include <string>

#include "dependency_file.h"
#include "driver/command_support.h"
#include "usage.h"

int main(int argc, char **argv)
{
    int answer = host_own_answer(argc, argv);
    if (answer >= 0)
        return answer;
    dependency_options dependencies = read_dependency_options(argc, argv);
    std::string refusal = dependency_refusal(dependencies);
    if (!refusal.empty()) {
        write_error_text({refusal.c_str()});
        return 1;
    }
    dependency_list files;
    if (dependencies.wanted())
        watch_job_files(&files);
    int result = cpp_main(argc, argv);
    watch_job_files(nullptr);
    if (result == 0 && dependencies.wanted())
        result = write_dependency_file(dependencies, files);
    return result;
}
