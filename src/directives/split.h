// Cutting a directive line into words: the one rule every directive uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using token_list = std::vector<std::string>;

// The first word: everything up to the first whitespace after leading whitespace.
std::string get_directive_keyword(std::string_view text);

// Appends the words of text: runs between whitespace, and words delimited by
// "...", '...' or <...> (delimiters kept; unclosed ones run to the end).
void split_directive(std::string_view text, token_list &list);
