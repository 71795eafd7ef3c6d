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

std::string join_words(const token_list &words, std::size_t from)
{
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from)
            out += ' ';
        out += words[i];
    }
    return out;
}

std::string_view replacement_text(const token_list &words, std::string &joined)
{
    if (words.size() <= 2)
        return {};
    // The words are views into one line: where one blank parts each two of
    // them there, the line's own bytes are the joined text.
    const char *begin = words[2].data(), *end = begin + words[2].size();
    for (std::size_t i = 3; i < words.size(); ++i) {
        if (words[i].data() != end + 1 || *end != ' ') {
            joined = join_words(words, 2);
            return joined;
        }
        end = words[i].data() + words[i].size();
    }
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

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
    std::string joined;
    define_macro(name, replacement_text(words, joined));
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
