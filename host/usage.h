// The command's own part of a command line: what it answers itself and what
// it says about the rest before cpp_main runs.
#pragma once

#include <initializer_list>

// What the host does before cpp_main is called. --help, -h or --version
// anywhere: the usage or the version on standard output, result 0. No
// arguments: the usage on standard error, result 1. No input path: "no input
// file" on standard error, result 1. Otherwise a note for each option letter
// parted from its value and a warning for each input after the first go to
// standard error, and the result is -1: the arguments are for cpp_main, as
// they are.
int host_own_answer(int argc, char **argv);

// Whether cpp_main reads arg as a path: an empty argument, or one not
// starting with '-'.
bool is_input_path(const char *arg);

// Writes the parts, one after another, to standard error in text mode (each
// LF as CR LF), as cpp_main writes its error lines; error_text_posix.cpp and
// error_text_win32.cpp define it for their platform.
void write_error_text(std::initializer_list<const char *> parts);
