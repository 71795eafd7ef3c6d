/*
 * Carries out #define and #undef: the directive text is split into words, the name is checked,
 * then the macro table is changed. Barred names sit in one process-wide list, which #define
 * consults and #undef does not; they stay until undef_names_reset is called.
 */
#include "directives/define_directive.h"

#include <algorithm>
#include <vector>

#include "directives/split.h"
#include "source/diagnostics.h"
#include "symbols/macro_table.h"

namespace {

// Names given with -U, in order: #define leaves them alone.
std::vector<std::string> undef_names;

bool is_barred(std::string_view name)
{
    return std::find(undef_names.begin(), undef_names.end(), name) != undef_names.end();
}

}  // namespace

void bar_macro_name(std::string_view name)
{
    if (!is_barred(name))
        undef_names.emplace_back(name);
}

std::size_t barred_name_count() { return undef_names.size(); }

void undef_names_reset() { undef_names.clear(); }

int directive_define(const std::string &text)
{
    token_list words;
    split_directive(text, words);
    if (words.size() < 2) {
        report_error("Bad argument in #define");
        return 0;
    }
    std::string_view name = words[1];
    if (!is_valid_macro_name(name)) {
        report_error("Bad symbol name in #define");
        return 0;
    }
    // A barred name counts as success: the line has no effect and gives no message.
    if (is_barred(name))
        return 1;
    if (words.size() <= 3) {
        define_macro(name, words.size() == 3 ? words[2] : std::string_view());
        return 1;
    }
    std::string replacement(words[2]);
    // Words are rejoined with single spaces, whatever stood between them: x, + and y give "x + y".
    // A word also ends at an opening quote, so f"s" becomes f "s".
    for (std::size_t i = 3; i < words.size(); ++i) {
        replacement += ' ';
        replacement += words[i];
    }
    define_macro(name, replacement);
    return 1;
}

int directive_undef(const std::string &text)
{
    token_list words;
    split_directive(text, words);
    if (words.size() != 2) {
        report_error("Bad argument in #undef");
        return 0;
    }
    if (!is_valid_macro_name(words[1])) {
        report_error("Bad symbol name in #undef");
        return 0;
    }
    undefine_macro(words[1]);
    return 1;
}
