#include "driver/run.h"

#include <cstring>
#include <string>

#include "directives/define_directive.h"
#include "directives/include_directive.h"
#include "scanner/scanner.h"
#include "source/conversion.h"
#include "source/diagnostics.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "symbols/cond_stack.h"
#include "symbols/macro_table.h"

void option_define(const char *value)
{
    const char *equals = std::strchr(value, '=');
    std::string name = equals ? std::string(value, equals) : std::string(value);
    if (!is_valid_macro_name(name))
        return;
    // Values arrive in the code page of the command line.
    define_macro(name, sjis_to_euc(equals ? equals + 1 : ""));
}

void option_undef(const char *value)
{
    if (is_valid_macro_name(value))
        bar_macro_name(value);
}

void option_include_dir(const char *value) { add_include_path(value); }

namespace {

void report_output_failure(write_status status, const char *output_path)
{
    switch (status) {
    case write_status::ok: break;
    case write_status::cannot_open: report_error("Cannot open output file: %s", output_path); break;
    case write_status::cannot_write:
        if (output_path)
            report_error("Cannot write output file: %s", output_path);
        else
            report_error("Cannot write standard output");
        break;
    }
}

}  // namespace

bool run_preprocessor(const char *input_path, const char *output_path)
{
    if (push_include_file(input_path) != push_result::pushed) {
        report_error("Cannot open input file: %s", input_path);
        return false;
    }
    // The output file is made only now that the input has loaded. An output
    // kept whole gets room for somewhat more than the input, so that it is
    // not copied while it grows; pages of the room never written cost nothing.
    start_output(output_path, unread_input_size() * 3 / 2 + 4096);
    scanner_restart();
    scan_input();
    output_end end = write_output(output_path, error_flag, output_may_go_on);
    report_output_failure(end.status, output_path);
    return !error_flag && !end.held_back;
}

void reset_run_state()
{
    undef_names_reset();    // -U names
    include_paths_reset();  // -I directories
    cond_clear();           // open conditionals
    clear_macros();         // definitions, from -D and #define
    include_stack_reset();  // frames an abandoned run left; current_line
    output_text_reset();    // the output text; emit_enabled; an unfinished new -o file
    diagnostics_reset();    // error_flag; the error line offset
    scanner_reset();        // directive_text; start condition; unread bytes
}
