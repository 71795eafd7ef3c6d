// One job: the options, one run over the input file, and the reset that
// leaves every table empty for the next call.
#pragma once

void option_define(const char *value);
void option_undef(const char *value);
void option_include_dir(const char *value);

// Preprocesses input_path and writes the output to output_path (standard
// output when null); true when no error was reported.
bool run_preprocessor(const char *input_path, const char *output_path);

// Empties the run's tables and any state a failed run left behind.
void reset_run_state();
