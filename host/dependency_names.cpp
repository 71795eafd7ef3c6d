#include "dependency_names.h"

#include "command_support.h"

namespace {

using where = misread_where;

}  // namespace

// Tab, CR and line feed end a name or a line for both tools; a backslash
// escapes the blank, '#' or line end after it. ninja's depfile parser ends a
// name at '"' '&' '\'' '*' ';' '<' '>' '?' '^' '`' and '|'; make reads ':'
// '=' ';' '|' '%' and a final '&' as rule syntax, "NAME(MEMBER)" as a member
// of an archive, '*' '?' "[...]" as patterns, a leading '~' as a home
// directory, and drops a blank at the end of a line.
const misread_byte misread_bytes[] = {
    {'\t', where::anywhere, 0},
    {'\r', where::anywhere, 0},
    {'\n', where::anywhere, 0},
    {'\\', where::at_end, 0},
    {'\\', where::right_before, ' '},
    {'\\', where::right_before, '#'},
    {' ', where::at_end, 0},
    {'"', where::anywhere, 0},
    {'%', where::anywhere, 0},
    {'&', where::anywhere, 0},
    {'\'', where::anywhere, 0},
    {'(', where::before_later, ')'},
    {'*', where::anywhere, 0},
    {':', where::anywhere, 0},
    {';', where::anywhere, 0},
    {'<', where::anywhere, 0},
    {'=', where::anywhere, 0},
    {'>', where::anywhere, 0},
    {'?', where::anywhere, 0},
    {'[', where::before_later, ']'},
    {'^', where::anywhere, 0},
    {'`', where::anywhere, 0},
    {'|', where::anywhere, 0},
    {'~', where::at_start, 0},
};
const std::size_t misread_byte_count = sizeof misread_bytes / sizeof misread_bytes[0];

std::string escaped_name(std::string_view name)
{
    std::string word;
    word.reserve(name.size());
    for (char c : name) {
        if (c == ' ' || c == '#')
            word += '\\';
        else if (c == '$')
            word += '$';
        word += c;
    }
    return word;
}

std::optional<std::string> make_word(std::string_view whole)
{
    std::string_view name = whole.substr(path_drive_prefix_length(whole));
    for (std::size_t i = 0; i < name.size(); ++i)
        for (std::size_t row = 0; row < misread_byte_count; ++row) {
            const misread_byte &m = misread_bytes[row];
            if (name[i] != m.byte)
                continue;
            bool misread = false;
            switch (m.where) {
            case where::anywhere:
                misread = true;
                break;
            case where::at_start:
                misread = i == 0 && name.size() == whole.size();
                break;
            case where::at_end:
                misread = i + 1 == name.size();
                break;
            case where::right_before:
                misread = i + 1 < name.size() && name[i + 1] == m.other;
                break;
            case where::before_later:
                misread = name.find(m.other, i + 1) != std::string_view::npos;
                break;
            }
            if (misread)
                return std::nullopt;
        }
    return escaped_name(whole);
}
