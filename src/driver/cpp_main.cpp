// The library's one exported function.
#include "sjpp.h"

#include <atomic>
#include <new>

#include "command_face/command_support.h"
#include "driver/run.h"
#include "platform/platform.h"
#include "scanner/scanner.h"
#include "source/diagnostics.h"

namespace {

int run_job(int argc, char **argv)
{
    const char *input_path = nullptr;
    const char *output_path = nullptr;
    read_job_arguments(argc, argv, [&](const job_argument &arg) {
        switch (arg.role) {
        case argument_role::input: input_path = arg.value; break;
        case argument_role::define: option_define(arg.value); break;
        case argument_role::undef: option_undef(arg.value); break;
        case argument_role::include_dir: option_include_dir(arg.value); break;
        case argument_role::output: output_path = arg.value; break;
        case argument_role::later_input:
        case argument_role::other_option: break;  // ignored
        }
    });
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
