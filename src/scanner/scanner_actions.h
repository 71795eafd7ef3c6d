// What the scanner's rules do beyond copying their match.
#pragma once

#include <string>
#include <string_view>

// The directive line being captured: after its '#', without its terminator
// or continuations. Filled by the scanner's rules, handed to the dispatcher.
extern std::string directive_text;

// A defined name becomes its replacement and a comment naming it.
void substitute_identifier(std::string_view name);
// What substitute_identifier emits for a defined name.
void emit_substitution(std::string_view name, std::string_view replacement);
// __FILE__: the current file name in double quotes.
void emit_file_name();
// __LINE__: the current line number.
void emit_line_number();
// Pushes the directive line's terminator back in front of the input and
// dispatches directive_text.
void end_directive(const char *terminator);
