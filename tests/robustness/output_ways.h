// The ways a run may write an -o file, for tests that hold one job to the
// same outcome in each of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "driver/test_switches.h"
#include "support.h"

constexpr std::size_t kept_whole = SIZE_MAX;  // a piece size no output reaches

// Calls body(existing) once for each way: the output sent in pieces of each
// size, into a new file without a name or with one, over a target holding
// earlier or to a missing target. Each way is set up before the call (the
// piece size, the kind of new file, the target as said) and named in the
// trace of every failure inside it.
template <typename Body>
void for_each_output_way(std::initializer_list<std::size_t> pieces, const std::string &target,
                         const std::string &earlier, Body &&body)
{
    for (std::size_t piece : pieces)
        for (bool unnamed : {true, false})
            for (bool existing : {true, false}) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + (unnamed ? ", unnamed" : ", named") +
                             (existing ? ", over an existing file" : ", to a new file"));
                output_piece_size = piece;
                platform_unnamed_output_files = unnamed;
                ::unlink(target.c_str());
                if (existing)
                    write_file(target, earlier);
                body(existing);
            }
}
