// The library's one exported function.
#include "sjpp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "driver/run.h"
#include "platform/platform.h"
#include "scanner/scanner.h"

namespace {

// The message and a line feed, without allocating: memory may have run out.
void report_fatal(const char *message)
{
    char line[256];
    std::size_t length = std::min(std::strlen(message), sizeof line - 1);
    std::memcpy(line, message, length);
    line[length] = '\n';
    write_text_stderr(line, length + 1);
}

int run_job(int argc, char **argv)
{
    const char *input_path = nullptr;
    const char *output_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            if (!input_path)
                input_path = arg;
            continue;
        }
        switch (arg[1]) {
        case 'D': option_define(arg + 2); break;
        case 'U': option_undef(arg + 2); break;
        case 'I': option_include_dir(arg + 2); break;
        case 'o': output_path = arg + 2; break;
        default: break;  // other options are ignored
        }
    }
    return input_path && run_preprocessor(input_path, output_path) ? 0 : 1;
}

}  // namespace

extern "C" SJPP_API int cpp_main(int argc, char **argv)
{
    int result = 1;
    try {
        result = run_job(argc, argv);
    } catch (const scanner_failure &failure) {
        report_fatal(failure.message);
    } catch (const std::bad_alloc &) {
        report_fatal("Out of memory");
    } catch (...) {
        report_fatal("Out of memory");
    }
    try {
        reset_run_state();
    } catch (...) {
        result = 1;
    }
    return result;
}
