#include "source/byte_runs.h"

#include "source/byte_vectors.h"

using namespace byte_vectors;

std::size_t plain_span(const char *text, std::size_t size, const stop_bytes &stops)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    std::size_t i = 0;
    for (; size - i >= vector_bytes; i += vector_bytes) {
        byte_vector v = load_vector(s + i);
        std::size_t run = first_set_lane((signed_vector)((v == 0) | (v == stops.bytes[0]) | (v == stops.bytes[1]) |
                                                         (v == stops.bytes[2])));
        if (run < vector_bytes)
            return i + run;
    }
    while (i < size && s[i] != 0 && !stops.has(s[i]))
        ++i;
    return i;
}
