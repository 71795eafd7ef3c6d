// The scanner's switches. They live outside the generated scanner, so that
// either generation of scanner.l (full tables, or the tests' interactive
// reference) can be linked beside the rest of the objects.
#include "scanner/scanner.h"

bool scanner_single_byte_input = false;

std::size_t scanner_buffer_limit = default_scanner_buffer_limit;
