// Sixteen bytes at a time with GCC's generic vectors, in whatever vector
// unit the target has (SSE2, NEON, ...; plain words where there is none).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_vectors {

constexpr std::size_t vector_bytes = 16;
typedef unsigned char byte_vector __attribute__((vector_size(vector_bytes)));
typedef signed char signed_vector __attribute__((vector_size(vector_bytes)));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a vector is its lowest");

inline byte_vector load_vector(const unsigned char *p)
{
    byte_vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The lanes of flags as the low sixteen bits of a word, the first lane lowest.
inline unsigned lane_bits(signed_vector flags)
{
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(flags)));
#else
    unsigned bits = 0;
    for (std::size_t i = 0; i < vector_bytes; ++i)
        bits |= static_cast<unsigned>(flags[i] & 1) << i;
    return bits;
#endif
}

// Index of the first lane of flags that is set (all ones), or vector_bytes.
inline std::size_t first_set_lane(signed_vector flags)
{
#if defined(__SSE2__)
    // A bit past the last lane stands for none.
    return static_cast<std::size_t>(__builtin_ctz(lane_bits(flags) | (1u << vector_bytes)));
#else
    std::uint64_t low, high;
    std::memcpy(&low, &flags, 8);
    std::memcpy(&high, reinterpret_cast<const char *>(&flags) + 8, 8);
    if (low)
        return static_cast<std::size_t>(__builtin_ctzll(low)) / 8;
    if (high)
        return 8 + static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
    return vector_bytes;
#endif
}

// How many of the size bytes at text are c.
inline std::size_t count_of(const unsigned char *text, std::size_t size, unsigned char c)
{
    std::size_t count = 0, i = 0;
    while (size - i >= vector_bytes) {
        // Each lane counts up to 255 before the lanes are added up.
        std::size_t steps = std::min<std::size_t>((size - i) / vector_bytes, 255);
        byte_vector lanes{};
        for (const unsigned char *v = text + i, *v_end = v + steps * vector_bytes; v != v_end; v += vector_bytes)
            lanes -= (byte_vector)(load_vector(v) == c);
        i += steps * vector_bytes;
        for (std::size_t k = 0; k < vector_bytes; ++k)
            count += lanes[k];
    }
    for (; i < size; ++i)
        count += text[i] == c;
    return count;
}

// Whether any lane of flags is set.
inline bool any_lane_set(signed_vector flags)
{
#if defined(__SSE2__)
    return lane_bits(flags) != 0;
#else
    std::uint64_t low, high;
    std::memcpy(&low, &flags, 8);
    std::memcpy(&high, reinterpret_cast<const char *>(&flags) + 8, 8);
    return (low | high) != 0;
#endif
}

// The lanes of v that hold an ASCII letter, digit or '_': the bytes that
// continue a name.
inline signed_vector ascii_name_part_lanes(byte_vector v)
{
    byte_vector letter = (byte_vector)((v | 0x20) - 'a') < 26, digit = (byte_vector)(v - '0') < 10;
    return (signed_vector)letter | (signed_vector)digit | (signed_vector)(v == '_');
}

}  // namespace byte_vectors
