// #include: a quoted name is tried as given and then in each -I directory,
// an angle name in the -I directories only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Directories given with -I, in order.
extern std::vector<std::string> include_paths;

int directive_include(const std::string &text);

// The file name of a quoted or angle argument, without delimiters, in the
// code page of paths.
std::string include_file_name(std::string_view word);
// The path to include for the argument word; empty when nothing is to be
// included (a message has been reported when a delimited name was not found).
std::string resolve_include_path(std::string_view word);
// dir and name joined with a backslash unless dir already ends in a separator.
std::string join_include_path(std::string_view dir, std::string_view name);
// True for an existing regular file.
bool file_exists(const std::string &path);
