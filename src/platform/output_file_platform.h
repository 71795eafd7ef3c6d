// What each platform supplies to output_file: an open output as it writes
// one, and the two ways of opening one. The steps that choose between them
// are the same everywhere (output_file.cpp).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/platform.h"

struct open_output {
    virtual ~open_output() = default;  // closes it; a new file not yet in place is removed
    // False when the write failed.
    virtual bool write(const char *data, std::size_t size) = 0;
    // Closes it and puts a new file in the target's place; false when that fails.
    virtual bool commit() = 0;
};

// Opens the entry route ends in, to be written straight through (way
// write_through or append); null when it cannot be opened.
std::unique_ptr<open_output> open_straight_through(const output_route &route);

// Opens again the entry that a route of way write_through, followed a while
// ago, ended in, to be written straight through: where the route saw no
// link and the entry is still the one it found. Null otherwise (and where
// the platform cannot tell), and then the path is to be followed anew.
std::unique_ptr<open_output> open_found_device(const output_route &route);

// Creates the new file for a regular or missing target (way replace or
// create); null when it cannot be created.
std::unique_ptr<open_output> create_replacement(const output_route &route);
