// Errors in the input: one line each on standard error; any error fails the run.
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
