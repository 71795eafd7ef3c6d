/*
 * Cuts directive text into views without copying bytes, so the text must outlive the words. A
 * word's first byte decides its end: an opener runs to its closing byte, anything else to the next
 * whitespace or opener. Single bytes can be compared even in Shift_JIS text, as the delimiters lie
 * below 0x40, where no second byte falls.
 */
#include "directives/split.h"

#include <array>
#include <cstring>

#include "byte_class.h"

namespace {

constexpr char closing_byte(char opener)
{
    switch (opener) {
    case '"': return '"';
    case '\'': return '\'';
    case '<': return '>';
    default: return 0;
    }
}

// Whitespace and the openers of delimited words end a word of plain bytes.
constexpr std::array<bool, 256> plain_word_ends = [] {
    std::array<bool, 256> ends{};
    for (int b = 0; b < 256; ++b)
        ends[b] = is_directive_space(static_cast<unsigned char>(b)) || closing_byte(static_cast<char>(b)) != 0;
    return ends;
}();

bool ends_plain_word(char c) { return plain_word_ends[static_cast<unsigned char>(c)]; }

}  // namespace

void token_list::spill(std::string_view word)
{
    // push_back raises count after this call, so the ninth word comes with count 8: the eight held
    // words move first, and more then has all nine for begin().
    if (count == held.size())
        more.assign(held.begin(), held.end());
    more.push_back(word);
}

std::string_view get_directive_keyword(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && is_directive_space(text[start]))
        ++start;
    std::size_t end = start;
    // Only whitespace ends the keyword: a"b" is one word here but two in split_directive.
    while (end < text.size() && !is_directive_space(text[end]))
        ++end;
    return text.substr(start, end - start);
}

void split_directive(std::string_view text, token_list &list)
{
    const char *p = text.data(), *end = p + text.size();
    while (p != end) {
        char c = *p;
        if (is_directive_space(static_cast<unsigned char>(c))) {
            ++p;
        } else if (char close = closing_byte(c)) {
            const void *found = p + 1 == end ? nullptr : std::memchr(p + 1, close, static_cast<std::size_t>(end - p - 1));
            const char *after = found ? static_cast<const char *>(found) + 1 : end;
            list.push_back(std::string_view(p, static_cast<std::size_t>(after - p)));
            p = after;
        } else {
            const char *start = p;
            while (++p != end && !ends_plain_word(*p)) {
            }
            list.push_back(std::string_view(start, static_cast<std::size_t>(p - start)));
        }
    }
}
