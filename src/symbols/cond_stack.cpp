/*
 * Each open conditional saves the emit flag it found, and entering a branch or popping recomputes
 * the flag from that saved value.
 */
#include "symbols/cond_stack.h"

#include <vector>

#include "source/output_text.h"

namespace {

struct cond_entry {
    bool taken;          // a branch has been selected, or #else reached
    bool outer_enabled;  // emit_enabled when the conditional opened
};

std::vector<cond_entry> cond_stack;

}  // namespace

// The new entry counts as not taken until cond_mark_taken is called.
void cond_push() { cond_stack.push_back({false, emit_enabled}); }

void cond_pop()
{
    if (cond_stack.empty())
        return;
    emit_enabled = cond_stack.back().outer_enabled;
    cond_stack.pop_back();
}

bool cond_taken() { return !cond_stack.empty() && cond_stack.back().taken; }

void cond_mark_taken()
{
    if (!cond_stack.empty())
        cond_stack.back().taken = true;
}

std::size_t cond_depth() { return cond_stack.size(); }

bool cond_outer_enabled() { return cond_stack.empty() || cond_stack.back().outer_enabled; }

// Inside a skipped region even a selected branch stays skipped: true && false gives false.
void cond_enter_branch(bool selected) { emit_enabled = selected && cond_outer_enabled(); }

void cond_clear() { cond_stack.clear(); }
