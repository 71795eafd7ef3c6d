// Runs of plain bytes: the bytes up to the first of a few ASCII bytes that
// the reader has to look at, found sixteen bytes at a time. The scanner
// copies such runs in comments and literals, and the source reads stop
// before them.
#pragma once

#include <cstddef>

#include "source/byte_vectors.h"

// Up to three ASCII bytes that a run stops before; a zero marks a place
// unused (a text ends at its first zero byte anyway).
struct stop_bytes {
    constexpr stop_bytes() : bytes{0, 0, 0} {}
    constexpr explicit stop_bytes(char a, char b = 0, char c = 0)
        : bytes{static_cast<unsigned char>(a), static_cast<unsigned char>(b), static_cast<unsigned char>(c)}
    {
    }
    constexpr bool has(unsigned char c) const { return c != 0 && (c == bytes[0] || c == bytes[1] || c == bytes[2]); }
    unsigned char bytes[3];
};

// The length of the longest start of text[0, size) that holds neither a zero
// byte nor a stop byte.
std::size_t plain_span(const char *text, std::size_t size, const stop_bytes &stops);

// The length of the longest start of text[0, size) that holds no zero byte
// and no byte that stop_lanes (sixteen at a time) or is_stop (one at a time)
// picks: what plain_span and plain_span_of both are.
template <class StopLanes, class IsStop>
inline std::size_t span_before_stop(const char *text, std::size_t size, StopLanes stop_lanes, IsStop is_stop)
{
    using namespace byte_vectors;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    std::size_t i = 0;
    for (; size - i >= vector_bytes; i += vector_bytes) {
        byte_vector v = load_vector(s + i);
        std::size_t run = first_set_lane((signed_vector)(v == 0) | stop_lanes(v));
        if (run < vector_bytes)
            return i + run;
    }
    while (i < size && s[i] != 0 && !is_stop(s[i]))
        ++i;
    return i;
}

// plain_span for stop bytes known when compiling, inline: one comparison a
// stop byte, and no call, for the scanner's runs, which are mostly short.
template <char... stops>
inline std::size_t plain_span_of(const char *text, std::size_t size)
{
    using namespace byte_vectors;
    return span_before_stop(
        text, size,
        [](byte_vector v) {
            signed_vector stop{};
            ((stop |= (signed_vector)(v == static_cast<unsigned char>(stops))), ...);
            return stop;
        },
        [](unsigned char c) { return ((c == static_cast<unsigned char>(stops)) || ...); });
}
