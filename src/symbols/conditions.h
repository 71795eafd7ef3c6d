// The one-word conditions of #if/#elif and the symbol test of #ifdef/#ifndef.
#pragma once

#include <cstdint>
#include <string_view>

// A decimal digit string or a macro name whose replacement is one; an
// undefined name is 0. Digits wrap modulo 2^32. False when the word is neither.
bool eval_condition(std::string_view word, std::int32_t &value);
// False when the word is not a valid macro name; otherwise defined tells.
bool check_symbol(std::string_view word, bool &defined);
bool is_decimal_number(std::string_view text);
