/*
 * Turns matches into output text, while a finished directive line goes from directive_text to the
 * dispatcher.
 */
#include "scanner/scanner_actions.h"

#include <cstring>
#include <string>

#include "directives/dispatch.h"
#include "source/conversion.h"
#include "source/diagnostics.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "symbols/macro_table.h"

std::string directive_text;

void substitute_identifier(std::string_view name)
{
    const macro_def *def = find_macro(name);
    if (!def) {
        emit_text(name);
        return;
    }
    // The replacement goes to the output, not back into the input, so names inside it are not
    // substituted in turn.
    emit_substitution(name, def->replacement());
}

void emit_substitution(std::string_view name, std::string_view replacement)
{
    emit_text(replacement);
    emit_text(" /* ");
    emit_text(name);
    emit_text(" */");
}

void emit_file_name()
{
    emit_text("\"");
    emit_text(path_for_output(current_file_name()));
    emit_text("\"");
}

void emit_line_number() { emit_text(std::to_string(current_line)); }

void end_directive(const char *terminator)
{
    // An error is reported on the terminator's line: the line feed has been counted.
    error_line_offset = std::strcmp(terminator, "\n") == 0 ? 1 : 0;
    // Pushed before dispatching, so that input the directive itself pushes is read ahead of the
    // terminator.
    push_include_text(terminator);
    dispatch_directive(directive_text);
}
