// #define and #undef, and the names barred from #define with -U. Each
// handler takes the whole directive text and returns 1 when carried out,
// 0 after reporting an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "directives/split.h"

int directive_define(const std::string &text);
int directive_undef(const std::string &text);

// A #define's replacement: its words from 2 on joined with one blank, as a
// view into the words' line where the line already has them so, else
// joined into joined.
std::string_view replacement_text(const token_list &words, std::string &joined);
// The words from from on joined with one blank: the plain form of the above.
std::string join_words(const token_list &words, std::size_t from);

// Bars name from being defined by #define (stored once).
void bar_macro_name(std::string_view name);
std::size_t barred_name_count();
// Forgets every barred name.
void undef_names_reset();
