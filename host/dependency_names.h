// Names in a dependency file as GNU make and ninja read them back: the bytes
// and shapes they read wrong, and the escapes for the rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Where a byte of a name makes make or ninja read the name wrong.
enum class misread_where {
    anywhere,
    at_start,
    at_end,
    right_before,  // immediately before the byte `other`
    before_later,  // with the byte `other` somewhere after it
};

struct misread_byte {
    char byte;
    misread_where where;
    char other;  // for right_before and before_later
};

// Every byte and shape that make 4.3 or ninja 1.11 read back wrong, as a
// trial with both tools finds them (tests/dependency_names).
extern const misread_byte misread_bytes[];
extern const std::size_t misread_byte_count;

// The name with a blank written "\ ", '#' "\#" and '$' "$$", as make and
// ninja read those back.
std::string escaped_name(std::string_view name);

// The escaped name; none for a name that make or ninja would read back wrong.
// A drive prefix the file system reads (C: on Windows) is not looked at.
std::optional<std::string> make_word(std::string_view name);
