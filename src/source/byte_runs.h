// Runs of plain bytes: the bytes up to the first of a few ASCII bytes that
// the reader has to look at, found sixteen bytes at a time. The scanner
// copies such runs in comments and literals, and the source reads stop
// before them.
#pragma once

#include <cstddef>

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
