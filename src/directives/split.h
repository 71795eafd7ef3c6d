// Cutting a directive line into words: the one rule every directive uses.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Words as views into the text they were split from. The first eight are
// held in the list itself: a directive line seldom has more, and splitting
// one then allocates nothing.
class token_list {
public:
    token_list() = default;
    token_list(std::initializer_list<std::string_view> words)
    {
        for (std::string_view word : words)
            push_back(word);
    }

    void push_back(std::string_view word)
    {
        if (count < held.size())
            held[count] = word;
        else
            spill(word);
        ++count;
    }
    std::size_t size() const { return count; }
    const std::string_view &operator[](std::size_t i) const { return begin()[i]; }
    const std::string_view *begin() const { return count <= held.size() ? held.data() : more.data(); }
    const std::string_view *end() const { return begin() + count; }

private:
    // Past eight words every word moves to more.
    void spill(std::string_view word);

    std::array<std::string_view, 8> held{};
    std::vector<std::string_view> more;
    std::size_t count = 0;
};

// The first word: everything up to the first whitespace after leading whitespace.
std::string_view get_directive_keyword(std::string_view text);

// Appends the words of text: runs between whitespace, and words delimited by
// "...", '...' or <...> (delimiters kept; unclosed ones run to the end).
void split_directive(std::string_view text, token_list &list);
