// #define and #undef, and the names barred from #define with -U. Each
// handler takes the whole directive text and returns 1 when carried out,
// 0 after reporting an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

int directive_define(const std::string &text);
int directive_undef(const std::string &text);

// Bars name from being defined by #define (stored once).
void bar_macro_name(std::string_view name);
std::size_t barred_name_count();
// Forgets every barred name.
void undef_names_reset();
