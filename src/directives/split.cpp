#include "directives/split.h"

#include "byte_class.h"

namespace {

char closing_byte(char opener)
{
    switch (opener) {
    case '"': return '"';
    case '\'': return '\'';
    case '<': return '>';
    default: return 0;
    }
}

}  // namespace

std::string get_directive_keyword(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && is_directive_space(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && !is_directive_space(text[end]))
        ++end;
    return std::string(text.substr(start, end - start));
}

void split_directive(std::string_view text, token_list &list)
{
    std::string pending;
    auto flush = [&] {
        if (!pending.empty())
            list.push_back(std::move(pending));
        pending.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (is_directive_space(c)) {
            flush();
            ++i;
        } else if (char close = closing_byte(c)) {
            flush();
            std::size_t end = text.find(close, i + 1);
            end = end == std::string_view::npos ? text.size() : end + 1;
            list.emplace_back(text.substr(i, end - i));
            i = end;
        } else {
            pending += c;
            ++i;
        }
    }
    flush();
}
