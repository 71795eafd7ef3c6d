// The scanner's switches. They live outside either scanner, so that the one
// written as code and the tests' flex reference generated from scanner.l can
// each be linked beside the rest of the objects.
#include "scanner/scanner.h"

bool scanner_single_byte_input = false;

std::size_t scanner_buffer_limit = default_scanner_buffer_limit;
