// Errors in the input: one line each on standard error; any error fails the
// run. And the few failures of the machinery itself, which end the run.
#pragma once

extern bool error_flag;

// How far the line printed with an error lies below current_line: 1 while a
// directive ended by a line feed is handled (the scanner has counted it),
// 0 after a comment opener.
extern int error_line_offset;

// Formats the message printf-style and writes "error [file:line]: message",
// or "error [line]: message" when no file is open; sets error_flag.
void report_error(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Writes a failure that abandons the run (memory, the scanner's buffer) as
// the message and a line feed, allocating nothing: memory may have run out.
void report_fatal(const char *message);

// Puts the flag and the offset back as the library starts.
void diagnostics_reset();
