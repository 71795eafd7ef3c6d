// Directive lines captured by the scanner, handed to their handlers by keyword.
#pragma once

#include <string>

// The directive line after its '#', without its terminator or continuations.
extern std::string directive_text;

// Calls the handler whose keyword (ASCII case ignored) is the line's first
// word; any other line is copied to the output as '#' and its text.
void dispatch_directive();
