// Cutting a directive line into words: the one rule every directive uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Words as views into the text they were split from.
using token_list = std::vector<std::string_view>;

// The first word: everything up to the first whitespace after leading whitespace.
std::string_view get_directive_keyword(std::string_view text);

// Appends the words of text: runs between whitespace, and words delimited by
// "...", '...' or <...> (delimiters kept; unclosed ones run to the end).
void split_directive(std::string_view text, token_list &list);
