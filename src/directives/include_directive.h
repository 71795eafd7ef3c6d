// #include: a quoted name is tried as given and then in each -I directory,
// an angle name in the -I directories only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

int directive_include(const std::string &text);

// Appends a directory given with -I to the search list, as written.
void add_include_path(std::string_view dir);
std::size_t include_path_count();
// Empties the search list.
void include_paths_reset();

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
