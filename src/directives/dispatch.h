// Directive lines captured by the scanner, handed to their handlers by keyword.
#pragma once

#include <string>

// Calls the handler whose keyword (ASCII case ignored) is the first word of
// text, the directive line after its '#'; inside a skipped region only the
// conditional directives run. Any other line is copied to the output as
// '#' and its text.
void dispatch_directive(const std::string &text);
