// One job: the options, one run over the input file, and the reset that
// puts everything a call may touch back as the library starts.
#pragma once

void option_define(const char *value);
void option_undef(const char *value);
void option_include_dir(const char *value);

// Preprocesses input_path and writes the output to output_path (standard
// output when null); true when no error was reported.
bool run_preprocessor(const char *input_path, const char *output_path);

// The command's answer, once a run's output is complete and nothing has
// failed, to whether the output may reach its target; true for every other
// host. See command_hooks::output_ready.
bool output_may_go_on();

// Puts back every piece of process-wide state, each by its owner: the only
// place where a run's state is put back, and the list of all of it. The
// settings only tests change are not a run's state and stay as set: they are
// listed in driver/test_switches.h.
void reset_run_state();
