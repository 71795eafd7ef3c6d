// Linked into a host over the library's objects: the output is passed on
// whenever a byte has been added, so that small runs take the path of a
// large output written while it is produced.
#include "driver/test_switches.h"

namespace {

struct one_byte_pieces {
    one_byte_pieces() { output_piece_size = 1; }
} setting;

}  // namespace
