// #define and #undef. Each handler takes the whole directive text and returns
// 1 when carried out or skipped, 0 after reporting an error.
#pragma once

#include <string>
#include <vector>

// Names given with -U: #define leaves them alone.
extern std::vector<std::string> undef_names;

int directive_define(const std::string &text);
int directive_undef(const std::string &text);
