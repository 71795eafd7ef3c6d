/*
 * Finds plain runs for stop bytes chosen at run time.
 */
#include "source/byte_runs.h"

#include "source/byte_vectors.h"

using namespace byte_vectors;

std::size_t plain_span(const char *text, std::size_t size, const stop_bytes &stops)
{
    return span_before_stop(
        text, size,
        [&stops](byte_vector v) {
            // An unused place holds zero and matches only zero bytes, which end the run anyway.
            return (signed_vector)((v == stops.bytes[0]) | (v == stops.bytes[1]) | (v == stops.bytes[2]));
        },
        [&stops](unsigned char c) { return stops.has(c); });
}
