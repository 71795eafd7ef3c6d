// The scanner: carries every byte of the include stack to the output,
// substituting defined names and dispatching directive lines.
#pragma once

// Puts the scanner at the start of a line in ordinary text with nothing
// taken, ready to read from the include stack.
void scanner_restart();
// Runs the rules until all input is used up; returns 0.
int scan_input();
// Puts the scanner back as a run leaves it: in ordinary text, detached from
// its input, no directive line held, nothing left of what it took (its
// room kept for the next run, or given back when a long match grew it).
void scanner_reset();

// Thrown for the scanner machinery's fatal conditions, carrying its message.
struct scanner_failure {
    const char *message;
};
