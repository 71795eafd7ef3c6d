// The scanner's switches. They live outside either scanner, so that the one
// written as code and the tests' flex reference generated from scanner.l can
// each be linked beside the rest of the objects.
#include "scanner/scanner.h"

#include "driver/test_switches.h"

bool scanner_single_byte_input = false;

// The most bytes the scanner may read past the start of the match it is
// deciding (lookahead included); a match that needs more is the fatal
// "scanner input buffer overflow". The tests' flex reference takes it as the
// most its buffer may grow to.
std::size_t scanner_buffer_limit = default_scanner_buffer_limit;
