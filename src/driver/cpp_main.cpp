// The library's one exported function.
#include "sjpp.h"

#include <atomic>
#include <new>

#include "driver/run.h"
#include "platform/platform.h"
#include "scanner/scanner.h"
#include "source/diagnostics.h"

namespace {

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

// Set while a call runs. The library has one set of tables, so a call that
// starts meanwhile (from another thread, or a signal handler) is refused
// without touching them.
std::atomic_flag call_running = ATOMIC_FLAG_INIT;

const char already_running[] = "error [1]: cpp_main is already running\r\n";

}  // namespace

extern "C" SJPP_API int cpp_main(int argc, char **argv)
{
    if (call_running.test_and_set(std::memory_order_acquire)) {
        write_stderr_at_once(already_running, sizeof already_running - 1);
        return 1;
    }
    int result = 1;
    try {
        result = run_job(argc, argv);
    } catch (const scanner_failure &failure) {
        report_fatal(failure.message);
    } catch (const std::bad_alloc &) {
        report_fatal("Out of memory");
    } catch (...) {
        report_fatal("Internal error");
    }
    try {
        reset_run_state();
    } catch (...) {
        result = 1;
    }
    call_running.clear(std::memory_order_release);
    return result;
}
