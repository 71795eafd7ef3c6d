/*
 * Evaluates one word as a number, looking a macro name up just once: a replacement that is itself
 * a name fails.
 */
#include "symbols/conditions.h"

#include "byte_class.h"
#include "symbols/macro_table.h"

namespace {

std::int32_t decimal_value(std::string_view digits)
{
    // Unsigned arithmetic lets overflow wrap instead of being undefined: 4294967295 comes out as
    // -1.
    std::uint32_t value = 0;
    for (char c : digits)
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool is_decimal_number(std::string_view text)
{
    // Without this an empty replacement would pass as a number and read as 0.
    if (text.empty())
        return false;
    for (char c : text)
        if (!is_ascii_digit(c))
            return false;
    return true;
}

bool eval_condition(std::string_view word, std::int32_t &value)
{
    if (is_valid_macro_name(word)) {
        const macro_def *def = find_macro(word);
        if (!def) {
            value = 0;
            return true;
        }
        if (!is_decimal_number(def->replacement()))
            return false;
        value = decimal_value(def->replacement());
        return true;
    }
    if (!is_decimal_number(word))
        return false;
    value = decimal_value(word);
    return true;
}

bool check_symbol(std::string_view word, bool &defined)
{
    // On false, defined keeps its old value.
    if (!is_valid_macro_name(word))
        return false;
    defined = find_macro(word) != nullptr;
    return true;
}
