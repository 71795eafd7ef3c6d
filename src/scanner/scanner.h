// The scanner: carries every byte of the include stack to the output,
// substituting defined names and dispatching directive lines.
#pragma once

#include <climits>
#include <cstddef>

// Empties the scanner's buffer (made once, 16384 bytes) and puts it at the
// start of a line in ordinary text, ready to read from the include stack.
void scanner_restart();
// Runs the rules until all input is used up; returns 0.
int scan_input();
// Puts the scanner back as a run leaves it: in ordinary text, detached from
// its input, no directive line held, nothing left in its buffer (which is
// kept for the next run, or dropped when a run could not grow it).
void scanner_reset();

// Feed the scanner one byte per read and copy one byte per match (the
// reference behaviour) instead of the largest runs that keep the same
// behaviour. For tests.
extern bool scanner_single_byte_input;

// The largest capacity the scanner's buffer may grow to; a match that needs
// more is the fatal "scanner input buffer overflow". The default keeps flex's
// int arithmetic on the size from overflowing. Tests lower it.
constexpr std::size_t default_scanner_buffer_limit = (INT_MAX - 2) / 2;
extern std::size_t scanner_buffer_limit;

// Thrown for the scanner machinery's fatal conditions, carrying its message.
struct scanner_failure {
    const char *message;
};
