#include "driver/run.h"

#include <algorithm>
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
    if (!is_valid_macro_name(value))
        return;
    if (std::find(undef_names.begin(), undef_names.end(), value) == undef_names.end())
        undef_names.emplace_back(value);
}

void option_include_dir(const char *value) { include_paths.emplace_back(value); }

bool run_preprocessor(const char *input_path, const char *output_path)
{
    current_line = 1;
    emit_enabled = true;
    error_flag = false;
    error_line_offset = 1;
    if (push_include_file(input_path) != push_result::pushed) {
        report_error("Cannot open input file: %s", input_path);
        return false;
    }
    // Room for an output somewhat longer than the input, so that it is not
    // copied while it grows; pages of the room that are never written cost
    // no memory.
    output_text.reserve(output_text.size() + include_stack.back()->source->remaining().size() * 3 / 2 + 4096);
    scanner_restart();
    scan_input();
    write_output(output_path, error_flag);
    scanner_finish();
    clear_include_stack();
    return !error_flag;
}

void reset_run_state()
{
    undef_names.clear();
    include_paths.clear();
    cond_clear();
    clear_macros();
    // A run abandoned midway leaves these behind; a finished run has emptied them.
    clear_include_stack();
    std::string().swap(output_text);
}
