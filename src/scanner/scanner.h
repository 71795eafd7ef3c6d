// The scanner: carries every byte of the include stack to the output,
// substituting defined names and dispatching directive lines.
#pragma once

#include <climits>
#include <cstddef>

// Puts the scanner at the start of a line in ordinary text with nothing
// taken, ready to read from the include stack.
void scanner_restart();
// Runs the rules until all input is used up; returns 0.
int scan_input();
// Puts the scanner back as a run leaves it: in ordinary text, detached from
// its input, no directive line held, nothing left of what it took (its
// room kept for the next run, or given back when a long match grew it).
void scanner_reset();

// Feed the scanner one byte per read and copy one byte per match (the
// reference behaviour) instead of the largest runs that keep the same
// behaviour. For tests.
extern bool scanner_single_byte_input;

// The most bytes the scanner may read past the start of the match it is
// deciding (lookahead included); a match that needs more is the fatal
// "scanner input buffer overflow". The tests' flex reference takes it as the
// most its buffer may grow to, and the default keeps flex's int arithmetic
// on that size from overflowing. Tests lower it.
constexpr std::size_t default_scanner_buffer_limit = (INT_MAX - 2) / 2;
extern std::size_t scanner_buffer_limit;

// Thrown for the scanner machinery's fatal conditions, carrying its message.
struct scanner_failure {
    const char *message;
};
