#include "directives/define_directive.h"

#include <deque>
#include <unordered_set>

#include "directives/split.h"
#include "source/diagnostics.h"
#include "symbols/macro_table.h"

namespace {

// Names given with -U: #define leaves them alone. Only membership counts,
// so a set finds a name without walking them all; the set holds views of
// the names kept in the deque, whose elements never move.
std::deque<std::string> undef_name_store;
std::unordered_set<std::string_view> undef_names;

bool is_barred(std::string_view name) { return !undef_names.empty() && undef_names.count(name) != 0; }

}  // namespace

void bar_macro_name(std::string_view name)
{
    if (is_barred(name))
        return;
    undef_name_store.emplace_back(name);
    try {
        undef_names.insert(undef_name_store.back());
    } catch (...) {
        undef_name_store.pop_back();
        throw;
    }
}

std::size_t barred_name_count() { return undef_names.size(); }

void undef_names_reset()
{
    undef_names = {};
    undef_name_store = {};
}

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
    if (is_barred(name))
        return 1;
    if (words.size() <= 3) {
        define_macro(name, words.size() == 3 ? words[2] : std::string_view());
        return 1;
    }
    std::string replacement(words[2]);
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
