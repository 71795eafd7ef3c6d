// The command's own part of a command line: its own options, what it
// answers itself and what it says about the rest before cpp_main runs.
#pragma once

#include "command_support.h"

// The options the command reads itself; cpp_main ignores them as unknown
// letters.
enum class command_option {
    none,       // not one of the command's
    md,         // -MD
    mmd,        // -MMD, the same as -MD
    mp,         // -MP
    mf,         // -MFFILE
    mt,         // -MTTARGET
    gcc_lines,  // --gcc-lines
};

// Which of the command's options an argument is (none for any other).
command_option command_option_of(const char *arg);
// The value of -MF or -MT: the text after the three option bytes.
inline const char *command_option_value(const char *arg) { return arg + 3; }

// What the host does before cpp_main is called. --help, -h or --version
// anywhere: the usage or the version on standard output, result 0. No
// arguments: the usage on standard error, result 1. Otherwise, on standard
// error, a note for each option parted from its value (in argument order),
// then a warning for each input after the first and for each option that
// neither cpp_main nor the command reads (in argument order); then, with no
// input path, "no input file" and the result 1. Otherwise the result is -1:
// the arguments are for cpp_main, as they are.
int host_own_answer(int argc, char **argv);
