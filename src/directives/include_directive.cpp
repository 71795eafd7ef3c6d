/*
 * Turns the argument of #include into a path and pushes that file on the include stack. The name
 * is stripped of its delimiters and converted, tried as given if it was quoted, then joined to
 * each -I directory in the order added; the first regular file wins. The directory list is
 * process-wide and grows until include_paths_reset.
 */
#include "directives/include_directive.h"

#include <vector>

#include "byte_class.h"
#include "directives/split.h"
#include "platform/platform.h"
#include "source/conversion.h"
#include "source/diagnostics.h"
#include "source/include_stack.h"

namespace {

// Directories given with -I, in order.
std::vector<std::string> include_paths;

// Whether the last character of dir, read in code page 932, is a backslash.
bool ends_in_backslash_char(std::string_view dir)
{
    // Steps by whole characters, since 0x5C can be the second byte of a pair: for 0x95 0x5C the
    // last step is 2, so the answer is false. An empty dir gives 0 and is never indexed.
    std::size_t last = 0, i = 0;
    while (i < dir.size()) {
        last = i;
        i += cp932_char_length(dir.data(), i, dir.size());
    }
    return i - last == 1 && dir[last] == '\\';
}

}  // namespace

void add_include_path(std::string_view dir) { include_paths.emplace_back(dir); }

std::size_t include_path_count() { return include_paths.size(); }

void include_paths_reset() { include_paths.clear(); }

bool file_exists(const std::string &path) { return query_file_kind(path.c_str()) == file_kind::regular; }

std::string join_include_path(std::string_view dir, std::string_view name)
{
    std::string path(dir);
    // '/' (0x2F) lies below the range of second bytes, so testing the last byte is enough.
    if (!(ends_in_backslash_char(dir) || (!dir.empty() && dir.back() == '/')))
        path += '\\';
    path += name;
    return path;
}

std::string include_file_name(std::string_view word)
{
    // The word must not be empty. Without a closing delimiter find gives npos and the rest is
    // taken: <a.h gives a.h.
    char close = word[0] == '"' ? '"' : '>';
    std::string_view name = word.substr(1);
    // Names are searched, and shown in messages, in the code page of paths.
    return euc_to_sjis(name.substr(0, name.find(close)));
}

std::string resolve_include_path(std::string_view word)
{
    if (word.empty() || (word[0] != '"' && word[0] != '<'))
        return std::string();
    std::string name = include_file_name(word);
    if (word[0] == '"' && file_exists(name))
        return name;
    for (const std::string &dir : include_paths) {
        std::string path = join_include_path(dir, name);
        if (file_exists(path))
            return path;
    }
    report_error("Cannot open include file: %s", name.c_str());
    return std::string();
}

int directive_include(const std::string &text)
{
    token_list words;
    split_directive(text, words);
    if (words.size() != 2) {
        report_error("Bad argument in #include");
        return 0;
    }
    std::string path = resolve_include_path(words[1]);
    if (path.empty())
        return 0;
    switch (push_include_file(path.c_str())) {
    case push_result::pushed: return 1;
    case push_result::empty: return 0;  // nothing to include, nothing lost
    case push_result::stack_full:
        report_error("Include nesting too deep: %s", include_file_name(words[1]).c_str());
        return 0;
    // A file that was found can still fail to open, for instance without read permission.
    case push_result::cannot_open:
        report_error("Cannot open include file: %s", include_file_name(words[1]).c_str());
        return 0;
    }
    return 0;
}
