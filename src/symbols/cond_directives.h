// The six conditional directives. They run on every line, skipped or not, so
// nesting is tracked inside skipped regions. Each returns 1 when accepted,
// 0 after reporting an error (which leaves the state as it was).
#pragma once

#include <string>

int directive_if(const std::string &text);
int directive_elif(const std::string &text);
int directive_else(const std::string &text);
int directive_endif(const std::string &text);
int directive_ifdef(const std::string &text);
int directive_ifndef(const std::string &text);
