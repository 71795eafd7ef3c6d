// Linked into a copy of the command: from its start the scanner reads one
// byte at a time and copies one byte per match, the reference behaviour of
// the input hook and the copy rules.
#include "driver/test_switches.h"

namespace {

struct single_byte_reads {
    single_byte_reads() { scanner_single_byte_input = true; }
} single_byte_reads_instance;

}  // namespace
