// The open conditionals, innermost on top, shared by all files of a run.
// Within a run they alone turn emit_enabled on and off.
#pragma once

#include <cstddef>

void cond_push();
void cond_pop();           // restores emit_enabled
bool cond_taken();         // false on an empty stack
void cond_mark_taken();
std::size_t cond_depth();
bool cond_outer_enabled();  // true on an empty stack
// Emits the branch now entered when selected (as far as the region around
// the conditional emits), skips it otherwise.
void cond_enter_branch(bool selected);
void cond_clear();          // emit_enabled is not touched
