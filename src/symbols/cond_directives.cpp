/*
 * Carries out the conditional directives on the shared stack of open conditionals. Each handler
 * makes its checks first and touches the stack only once they have passed. An opening directive
 * pushes an entry, #elif and #else decide whether their branch emits, and #endif pops. For #if 0,
 * #elif 1, #else, only the middle branch is emitted, provided the surrounding region emits.
 */
#include "symbols/cond_directives.h"

#include <cstdint>

#include "directives/split.h"
#include "source/diagnostics.h"
#include "symbols/cond_stack.h"
#include "symbols/conditions.h"

namespace {

// count includes the directive's own word, so #if needs 2 and #endif 1; the argument is words[1].
bool has_words(const std::string &text, std::size_t count, token_list &words)
{
    split_directive(text, words);
    return words.size() == count;
}

// Opens a conditional whose first branch is selected when chosen.
void open_conditional(bool chosen)
{
    // The push comes first because it saves emit_enabled, which entering the branch overwrites.
    cond_push();
    if (chosen)
        cond_mark_taken();
    cond_enter_branch(cond_taken());
}

// #ifdef and #ifndef: defined_wanted tells which one.
int symbol_conditional(const std::string &text, bool defined_wanted, const char *bad_argument,
                       const char *symbol_expected)
{
    token_list words;
    if (!has_words(text, 2, words)) {
        report_error("%s", bad_argument);
        return 0;
    }
    bool defined = false;
    if (!check_symbol(words[1], defined)) {
        report_error("%s", symbol_expected);
        return 0;
    }
    // #ifndef X with X undefined compares false with false, so its branch is chosen.
    open_conditional(defined == defined_wanted);
    return 1;
}

}  // namespace

int directive_if(const std::string &text)
{
    token_list words;
    if (!has_words(text, 2, words)) {
        report_error("Bad argument in #if");
        return 0;
    }
    std::int32_t value = 0;
    if (!eval_condition(words[1], value)) {
        report_error("Bad conditional in #if");
        return 0;
    }
    open_conditional(value != 0);
    return 1;
}

int directive_ifdef(const std::string &text)
{
    return symbol_conditional(text, true, "Bad argument in #ifdef", "Symbol expected in #ifdef");
}

int directive_ifndef(const std::string &text)
{
    return symbol_conditional(text, false, "Bad argument in #ifndef", "Symbol expected in #ifndef");
}

int directive_elif(const std::string &text)
{
    if (cond_depth() == 0) {
        report_error("Unexpected #elif");
        return 0;
    }
    token_list words;
    if (!has_words(text, 2, words)) {
        report_error("Bad argument in #elif");
        return 0;
    }
    // Once a branch has been taken the condition is not evaluated, so one that cannot be evaluated
    // is no error here.
    if (cond_taken()) {
        cond_enter_branch(false);
        return 1;
    }
    std::int32_t value = 0;
    if (!eval_condition(words[1], value)) {
        report_error("Bad conditional in #elif");
        return 0;
    }
    // On zero nothing needs doing: no branch has been selected yet, so emission is already off.
    if (value != 0) {
        cond_mark_taken();
        cond_enter_branch(true);
    }
    return 1;
}

int directive_else(const std::string &text)
{
    if (cond_depth() == 0) {
        report_error("Unexpected #else");
        return 0;
    }
    token_list words;
    if (!has_words(text, 1, words)) {
        report_error("Bad argument in #else");
        return 0;
    }
    if (cond_taken()) {
        cond_enter_branch(false);
    } else {
        cond_mark_taken();
        cond_enter_branch(true);
    }
    return 1;
}

int directive_endif(const std::string &text)
{
    if (cond_depth() == 0) {
        report_error("Unexpected #endif");
        return 0;
    }
    token_list words;
    if (!has_words(text, 1, words)) {
        report_error("Bad argument in #endif");
        return 0;
    }
    // Emission returns to what it was before the opening directive, whichever branch was selected.
    cond_pop();
    return 1;
}
