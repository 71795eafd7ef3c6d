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

std::string_view get_directive_keyword(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && is_directive_space(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && !is_directive_space(text[end]))
        ++end;
    return text.substr(start, end - start);
}

void split_directive(std::string_view text, token_list &list)
{
    // A word of plain bytes runs from word_start to the next delimiter.
    constexpr std::size_t no_word = std::string_view::npos;
    std::size_t word_start = no_word;
    list.reserve(list.size() + 4);  // most lines have a few words: one allocation
    auto flush = [&](std::size_t end) {
        if (word_start != no_word)
            list.push_back(text.substr(word_start, end - word_start));
        word_start = no_word;
    };
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (is_directive_space(c)) {
            flush(i);
            ++i;
        } else if (char close = closing_byte(c)) {
            flush(i);
            std::size_t end = text.find(close, i + 1);
            end = end == std::string_view::npos ? text.size() : end + 1;
            list.push_back(text.substr(i, end - i));
            i = end;
        } else {
            if (word_start == no_word)
                word_start = i;
            ++i;
        }
    }
    flush(text.size());
}
